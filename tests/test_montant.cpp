// Les montants exacts du journal et sa machine à états, essayés sans fichier : sommes au
// centime quelle que soit leur taille, état écrit et relu à l'identique, et chaque octet
// changé d'un enregistrement chaîné vu.
#include "store/chaine.hpp"
#include "vocabulaire.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

Montant montant(const std::string& texte)
{
    Montant m;
    EXPECT_TRUE(lireMontant(texte.data(), texte.size(), m)) << texte;
    return m;
}

std::string texte(const Montant& m)
{
    TexteMontant t{};
    return ecrireMontant(m, t);
}

struct CasSomme {
    const char* a;
    const char* b;
    const char* somme;
};

class Somme : public testing::TestWithParam<CasSomme> {};

// a + b, et b + a, au centime ; le zéro n'a pas de signe.
TEST_P(Somme, EstExacteAuCentime)
{
    const CasSomme& cas = GetParam();
    Montant a = montant(cas.a);
    ASSERT_TRUE(ajouterMontant(a, montant(cas.b)));
    EXPECT_EQ(texte(a), cas.somme);
    Montant b = montant(cas.b);
    ASSERT_TRUE(ajouterMontant(b, montant(cas.a)));
    EXPECT_EQ(texte(b), cas.somme);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Somme,
    testing::Values(CasSomme{"0.00", "0.00", "0.00"}, CasSomme{"0.01", "0.09", "0.10"},
                    CasSomme{"83.20", "-83.20", "0.00"}, CasSomme{"-0.00", "0.00", "0.00"},
                    CasSomme{"5.00", "-7.25", "-2.25"}, CasSomme{"-1.50", "-2.50", "-4.00"},
                    // d'une tranche de 10^9 centimes à la suivante, dans les deux sens
                    CasSomme{"9999999.99", "0.01", "10000000.00"},
                    CasSomme{"10000000.00", "-0.01", "9999999.99"},
                    // un float à son maximum, deux fois, au centime
                    CasSomme{"340282346638528859811704183484516925440.00",
                             "340282346638528859811704183484516925440.00",
                             "680564693277057719623408366969033850880.00"},
                    CasSomme{"340282346638528859811704183484516925440.00", "-0.01",
                             "340282346638528859811704183484516925439.99"}));

// Ce qui n'est pas « -?chiffres.cc » n'est pas un montant ; une somme qui n'a plus assez de
// chiffres est refusée, la première laissée telle quelle.
TEST(Montants, HorsDeLeurFormeSontRefuses)
{
    for (const char* faux : {"", "1", "1.0", "1.000", ".50", "-", "-.50", "1,50", "1.5a", "+1.50",
                             "1 .50", "0x1.00"}) {
        Montant m;
        EXPECT_FALSE(lireMontant(faux, std::string(faux).size(), m)) << faux;
    }
    std::string grand = std::string(52, '9') + ".99";
    Montant a = montant(grand);
    EXPECT_FALSE(ajouterMontant(a, montant("0.01")));
    EXPECT_EQ(texte(a), grand);
    Montant m;
    std::string trop = std::string(53, '9') + ".99";
    EXPECT_FALSE(lireMontant(trop.data(), trop.size(), m));
}

// Un petit journal chaîné : une commande, la clôture de son jour, une commande du lendemain.
std::vector<std::string> petitJournal()
{
    std::istringstream lignes(journalChaine(
        {debutChaine("2026-12-30"), "1 2026-12-30T10:00:00+0100 5 0 10.00 1.00 0.00",
         "cloture jour 2026-12-30 2026-12-30T20:00:00+0100 1 10.00 0.00 0.00 0.00 10.00",
         "2 2026-12-31T10:00:00+0100 5 1 4.10 0.41 0.00 102 1 0.50 0.30 4.10"}));
    std::vector<std::string> journal;
    for (std::string ligne; std::getline(lignes, ligne);) {
        journal.push_back(ligne);
    }
    return journal;
}

// Suit le journal (sans son en-tête) ; rend le numéro de la première ligne fautive, 0 sinon.
std::size_t premiereFaute(const std::vector<std::string>& journal, Etat& etat)
{
    etat = etatInitial();
    for (std::size_t i = 1; i < journal.size(); ++i) {
        if (suivre(etat, journal[i].data(), journal[i].size()) != Faute::Aucune) {
            return i + 1;
        }
    }
    return 0;
}

// Chaque octet de chaque enregistrement changé, un à la fois, en une autre lettre, chiffre ou
// espace : la chaîne le voit, à sa ligne ou avant.
TEST(Chaine, ToutOctetChangeEstVu)
{
    std::vector<std::string> journal = petitJournal();
    Etat etat;
    ASSERT_EQ(premiereFaute(journal, etat), 0U);
    EXPECT_EQ(etat.numero, 2);
    for (std::size_t l = 1; l < journal.size(); ++l) {
        for (std::size_t i = 0; i < journal[l].size(); ++i) {
            for (char c : {'0', '7', 'a', 'f', 'z', ' ', '.', '-'}) {
                if (journal[l][i] == c) {
                    continue;
                }
                std::vector<std::string> change = journal;
                change[l][i] = c;
                std::size_t faute = premiereFaute(change, etat);
                EXPECT_TRUE(faute != 0 && faute <= l + 1)
                    << "ligne " << l + 1 << ", octet " << i << " → « " << c << " »";
            }
        }
    }
}

// L'état d'un journal, écrit comme la tête le garde puis relu, est le même : la suite du
// journal, suivie depuis lui, se vérifie comme depuis le début.
TEST(Chaine, LEtatSeRelitALIdentique)
{
    std::vector<std::string> journal = petitJournal();
    Etat etat = etatInitial();
    for (std::size_t i = 1; i + 1 < journal.size(); ++i) {
        ASSERT_EQ(suivre(etat, journal[i].data(), journal[i].size()), Faute::Aucune);
    }
    std::array<char, 1024> ecrit{};
    std::size_t n = composerEtat(etat, 1234, ecrit.data(), ecrit.size());
    ASSERT_GT(n, 0U);
    Etat relu;
    long long taille = 0;
    ASSERT_TRUE(lireEtat(ecrit.data(), n, relu, taille));
    EXPECT_EQ(taille, 1234);
    std::array<char, 1024> reecrit{};
    EXPECT_EQ(std::string(reecrit.data(), composerEtat(relu, 1234, reecrit.data(), reecrit.size())),
              std::string(ecrit.data(), n));
    const std::string& derniere = journal.back();
    EXPECT_EQ(suivre(relu, derniere.data(), derniere.size()), Faute::Aucune);
    EXPECT_FALSE(lireEtat(ecrit.data(), n - 2, relu, taille));
}

} // namespace

namespace {

// Deux commandes d'un même jour, l'une prise sous la règle de l'ajout (crédit 1,00, déduction
// 0,50), l'autre sous celle du paiement, puis les étapes données.
std::vector<std::string> avecEtapes(const std::vector<std::string>& etapes)
{
    std::vector<std::string> corps{
        debutChaine("2026-12-30"), "1 2026-12-30T10:00:00+0100 4 0 10.00 1.00 0.50",
        "2 2026-12-30T10:05:00+0100 5 1 20.00 0.00 0.00 101 1 1.00 1.00 20.00 paiement"};
    corps.insert(corps.end(), etapes.begin(), etapes.end());
    std::istringstream lignes(journalChaine(corps));
    std::vector<std::string> journal;
    for (std::string ligne; std::getline(lignes, ligne);) {
        journal.push_back(ligne);
    }
    return journal;
}

struct CasEtape {
    const char* nom;
    std::vector<std::string> etapes;
    std::size_t ligne; // la ligne fautive, 0 : aucune
};

void PrintTo(const CasEtape& cas, std::ostream* os)
{
    *os << cas.nom;
}

class Etape : public testing::TestWithParam<CasEtape> {};

// Chaque étape au comptoir suit la vie de sa commande : reçue, prête, remise ; reçue ou
// prête, annulée ; rien après. Les montants d'une étape sont ceux de sa commande.
TEST_P(Etape, SuitLaVieDeSaCommande)
{
    const CasEtape& cas = GetParam();
    std::vector<std::string> journal = avecEtapes(cas.etapes);
    static Ouvertes ouvertes;
    ouvertes = Ouvertes{};
    Etat etat = etatInitial();
    std::size_t faute = 0;
    for (std::size_t i = 1; i < journal.size() && faute == 0; ++i) {
        if (suivre(etat, journal[i].data(), journal[i].size(), &ouvertes) != Faute::Aucune) {
            faute = i + 1;
        }
    }
    EXPECT_EQ(faute, cas.ligne);
}

const std::string PRETE_1 = "prete 1 2026-12-30T11:00:00+0100";
const std::string REMISE_1 = "remise 1 2026-12-30T12:00:00+0100 carte 9.50 0.00";
const std::string REMISE_2 = "remise 2 2026-12-30T12:10:00+0100 especes 20.00 2.00";
const std::string ANNULE_1 = "annulation 1 2026-12-30T12:00:00+0100 absent 1.00 0.50";

INSTANTIATE_TEST_SUITE_P(
    Table, Etape,
    testing::Values(
        CasEtape{"PretePuisRemise", {PRETE_1, REMISE_1}, 0},
        CasEtape{"RemiseSansPrete", {REMISE_1, REMISE_2}, 0},
        CasEtape{"Annulee", {PRETE_1, ANNULE_1}, 0},
        CasEtape{"DeuxFoisRemise", {REMISE_1, REMISE_1}, 6},
        CasEtape{"PreteDeuxFois", {PRETE_1, PRETE_1}, 6},
        CasEtape{"AnnuleeApresRemise", {REMISE_1, ANNULE_1}, 6},
        CasEtape{"PreteApresAnnulation", {ANNULE_1, PRETE_1}, 6},
        CasEtape{"CommandeInconnue", {"prete 3 2026-12-30T11:00:00+0100"}, 5},
        CasEtape{"MontantFaux", {"remise 1 2026-12-30T12:00:00+0100 carte 10.00 0.00"}, 5},
        CasEtape{"CreditSousLAjout", {"remise 1 2026-12-30T12:00:00+0100 carte 9.50 0.95"}, 5},
        CasEtape{"AnnulationQuiGardeLaDeduction",
                 {"annulation 1 2026-12-30T12:00:00+0100 absent 1.00 0.00"},
                 5},
        CasEtape{"MoyenInconnu", {"remise 1 2026-12-30T12:00:00+0100 bitcoin 9.50 0.00"}, 5}),
    [](const testing::TestParamInfo<CasEtape>& info) { return std::string(info.param.nom); });

// L'encaissé et l'annulé d'un jour viennent de ses étapes, et le total perpétuel perd le
// total d'une commande annulée ; sans les commandes ouvertes, une annulation demande de tout
// relire.
TEST(Etapes, LeJourCompteLEncaisseEtLAnnule)
{
    std::vector<std::string> journal = avecEtapes({REMISE_2, ANNULE_1});
    static Ouvertes ouvertes;
    ouvertes = Ouvertes{};
    Etat etat = etatInitial();
    for (std::size_t i = 1; i < journal.size(); ++i) {
        ASSERT_EQ(suivre(etat, journal[i].data(), journal[i].size(), &ouvertes), Faute::Aucune)
            << journal[i];
    }
    EXPECT_EQ(texte(etat.duJour.encaisse), "20.00");
    EXPECT_EQ(texte(etat.duJour.annule), "10.00");
    EXPECT_EQ(texte(etat.duJour.total), "30.00");
    EXPECT_EQ(texte(etat.perpetuel), "20.00");
    EXPECT_EQ(ouvertes.nb, 0);
    std::vector<std::string> seul = avecEtapes({ANNULE_1});
    Etat sans = etatInitial();
    for (std::size_t i = 1; i + 1 < seul.size(); ++i) {
        ASSERT_EQ(suivre(sans, seul[i].data(), seul[i].size()), Faute::Aucune);
    }
    EXPECT_EQ(suivre(sans, seul.back().data(), seul.back().size()), Faute::Relire);
}

} // namespace
