// Les deux règles de la cagnotte : « ajout » (10 % de chaque ligne ajoutée, gardés quoi qu'il
// advienne de la ligne) et « paiement » (10 % de ce qui est payé, au passage en caisse).
#include "harnais.hpp"

#include <gtest/gtest.h>

namespace {

const std::string CATALOGUE = catalogue({{101, 1.5, 2, 25}, {102, 0.5, 0.3, 4.1}});
const std::string ERREUR_QTE = "ERREUR : Veuillez entrer une quantité valide (nombre) : ";
const std::string AU_MOINS_UN = "ERREUR : Veuillez entrer une quantité d'au moins 1 : ";
const std::string TROP = "Montant supérieur au total à payer. Impossible de déduire la cagnotte.\n";

// An empty taire means that nothing is forbidden in that case. registre is compared with the whole
// file, so it must list clients 4, 5 and 6 even when just one of them changes.
struct CasRegle {
    const char* nom;
    const char* regle; // la valeur de --cagnotte, ou nullptr : sans l'option
    std::string entree;
    std::string registre; // le registre laissé
    std::string dit;      // ce que la sortie doit contenir
    std::string taire;    // ce qu'elle ne doit pas contenir
};

// GoogleTest finds this overload through the namespace of CasRegle and uses it to name a failing
// case; without it the parameter would be dumped as raw bytes.
void PrintTo(const CasRegle& cas, std::ostream* os)
{
    *os << cas.nom;
}

class Regle : public testing::TestWithParam<CasRegle> {};

TEST_P(Regle, CagnotteEtDialogue)
{
    const CasRegle& cas = GetParam();
    // The --client argument opens the client interface directly, so entree begins with the client
    // number, with no choice of interface before it.
    Scenario s{.entree = cas.entree,
               .articles = CATALOGUE,
               .clients = registre({{4, 10}, {5, 0}, {6, 100}}),
               .arguments = {"--client"}};
    if (cas.regle != nullptr) {
        s.arguments.push_back(std::string("--cagnotte=") + cas.regle);
    }
    Resultat r = executer(s);
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.fichiers.at("client.txt"), cas.registre);
    EXPECT_NE(r.sortie.find(cas.dit), std::string::npos) << r.sortie;
    // Searching for an empty string succeeds at position 0, so the comparison with npos would fail
    // on every case that forbids nothing.
    if (!cas.taire.empty()) {
        EXPECT_EQ(r.sortie.find(cas.taire), std::string::npos) << r.sortie;
    }
}

// Client 5 : des limites immenses, 100 000 articles 101 ajoutés, le panier vidé, puis
// 90 000 à déduire en caisse.
const std::string FRAPPE = "5\n0\n1e9\n1e9\n2\n101\n100000\n5\n9\n1\n90000\n";

INSTANTIATE_TEST_SUITE_P(
    Paiement, Regle,
    testing::Values(
        CasRegle{"RienNeSeFrappe", "paiement", FRAPPE, registre({{4, 10}, {5, 0}, {6, 100}}),
                 "Cagnotte totale : 0.00 euros\n", DEDUIT},
        CasRegle{"LaDeductionPlusGrandeQueLeTotalEstRefusee", "paiement", FRAPPE,
                 registre({{4, 10}, {5, 0}, {6, 100}}), MONTANT + TROP + AU_REVOIR, ""},
        CasRegle{"QuantitesInferieuresAUnRefuseesALAjout", "paiement",
                 "4\n0\n100\n100\n2\n101\n0\n-1\nx\n2\n9\n0\n",
                 registre({{4, 10}, {5, 0}, {6, 100}}),
                 QTE + AU_MOINS_UN + AU_MOINS_UN + ERREUR_QTE + CONTENU + "101 \n", ""},
        CasRegle{"QuantiteInferieureAUnRefuseeALaModification", "paiement",
                 "4\n0\n100\n100\n2\n101\n2\n4\n101\n-3\n1\n9\n0\n",
                 registre({{4, 10}, {5, 0}, {6, 100}}),
                 QTE + AU_MOINS_UN + "Quantité modifiée avec succès.\n", ""},
        // Tout le total déduit : rien n'est payé, rien n'est crédité, rien n'est refusé.
        CasRegle{"UneDeductionEgaleAuTotalEstPermise", "paiement",
                 "6\n0\n100\n100\n2\n101\n3\n9\n1\n75\n", registre({{4, 10}, {5, 0}, {6, 25}}),
                 MONTANT + DEDUIT + AU_REVOIR, TROP},
        // 75.00 achetés, 5.00 déduits : rien de crédité en caisse, le comptoir créditera les
        // 70.00 quand ils seront payés.
        CasRegle{"RienDeCrediteAvantLePaiement", "paiement", "4\n0\n100\n100\n2\n101\n3\n9\n1\n5\n",
                 registre({{4, 5}, {5, 0}, {6, 100}}), MONTANT + DEDUIT + AU_REVOIR, ""},
        CasRegle{"RienSansPasserEnCaisse", "paiement", "4\n0\n100\n100\n2\n101\n3\n",
                 registre({{4, 10}, {5, 0}, {6, 100}}), "Cagnotte totale : 10.00 euros\n", ""},
        CasRegle{"UnMontantAuDelaDuTotal", "paiement", "6\n0\n100\n100\n2\n101\n2\n9\n1\n51\n",
                 registre({{4, 10}, {5, 0}, {6, 100}}), MONTANT + TROP + AU_REVOIR, DEDUIT}),
    [](const auto& info) { return std::string(info.param.nom); });

// Here the credit survives the emptied cart: 100000 articles at 25 make 2500000, of which 10 % is
// 250000, and taking 90000 leaves 160000. A quantity of -1 takes 2.50 off, from 10 to 7.50, and
// three articles add 7.50 although the input ends before the checkout is chosen.
INSTANTIATE_TEST_SUITE_P(
    Ajout, Regle,
    testing::Values(CasRegle{"LaCagnotteSeFrappeCommeLeVeutLaRegle", nullptr, FRAPPE,
                             registre({{4, 10}, {5, 160000}, {6, 100}}),
                             MONTANT + DEDUIT + AU_REVOIR, TROP},
                    CasRegle{"LOptionDonneLaMemeRegle", "ajout", FRAPPE,
                             registre({{4, 10}, {5, 160000}, {6, 100}}),
                             "Cagnotte totale : 250000.00 euros\n", ""},
                    CasRegle{"LesQuantitesNegativesSontAcceptees", "ajout",
                             "4\n0\n100\n100\n2\n101\n-1\n9\n0\n",
                             registre({{4, 7.5}, {5, 0}, {6, 100}}), "Quantité : -1\n", ERREUR_QTE},
                    CasRegle{"CreditAcquisALAjout", nullptr, "4\n0\n100\n100\n2\n101\n3\n",
                             registre({{4, 17.5}, {5, 0}, {6, 100}}),
                             "Cagnotte totale : 17.50 euros\n", ""}),
    [](const auto& info) { return std::string(info.param.nom); });

// Une règle inconnue, ou la règle avec une autre interface que celle du client : statut 2.
TEST(Cagnotte, OptionsRefusees)
{
    // The first element spells out its type because nested braces give the compiler nothing to
    // deduce; the others are then converted to that same vector type.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--cagnotte=offerte"},
          {"--cagnotte"},
          {"--responsable", "--cagnotte=paiement"},
          {"--commandes", "--cagnotte=ajout"}}) {
        Resultat r = executer({.entree = "", .arguments = arguments});
        EXPECT_EQ(r.statut, 2) << arguments.back();
        EXPECT_EQ(r.sortie, "");
    }
    Resultat r = executer({.entree = "", .arguments = {"--cagnotte=offerte"}});
    EXPECT_NE(r.erreurs.find("« offerte »"), std::string::npos) << r.erreurs;
}

} // namespace
