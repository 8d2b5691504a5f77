// Séances de l'interface client : accueil, panier, récapitulatif, modifications, caisse.
#include "harnais.hpp"

#include <gtest/gtest.h>

namespace {

using Fichiers = std::map<std::string, std::string>;

// Fields are reference, weight, volume and price. Article 6 weighs and takes up almost nothing, so
// that a huge quantity stays within the volume and load limits and its price alone can cause a
// refusal.
const std::string CATALOGUE = catalogue({
                                  {5, 2, 10, 4.5},   // 5 : 2 kg, 10 l, 4,50 €
                                  {7, 1, 60, 2.25},  // 7 : 1 kg, 60 l, 2,25 €
                                  {8, 0.5, 1, 0.05}, // 8 : 0,5 kg, 1 l, 0,05 €
                                  {9, 30, 5, 40},    // 9 : 30 kg, 5 l, 40 €
                              }) +
                              brut("6 1e-30 1e-30 1e30\n"); // 6 : hors de prix
// Fields are client number, cagnotte and state, where an omitted state stands for 0. State 1 marks
// the suspended client 40, and number 99 is left out on purpose so that a test can ask for an
// unknown client.
const std::string REGISTRE = registre({{12, 0}, {40, 0, 1}, {41, 3.5, 2}, {0, 12.5}, {-3, 1}});

const std::string CAISSE = QUESTION_CAISSE + AU_REVOIR; // réponse non

// Une séance client sur ce catalogue et ce registre.
Resultat seanceClient(const std::string& entree, const std::string& catalogue = CATALOGUE,
                      const std::string& registre = REGISTRE)
{
    // The leading 2 selects the client interface, so each entry string in these tests begins with
    // the client number. The expected outputs open with debut(2) for the same reason.
    return seance("2\n" + entree, catalogue, registre);
}

// Client 12 sans budget, 100 litres, 50 kg.
const std::string OUVERTURE_12 = "12\n0\n100\n50\n";
// The welcome for a client who declines a budget, from the budget question to the load prompt.
// LIMITES does not include INVITE_BUDGET, so tests that answer 1 to the question must spell out
// the prompts one by one.
const std::string ACCUEIL = debut(2) + NUMERO + LIMITES;

// Gives what the program printed in response to one menu choice. The rank starts at 0, so rank n
// is the outcome of choice number n + 1, and adding a choice to an entry string shifts the ranks
// of those after it.
std::string entreMenus(const Resultat& r, int rang)
{
    return apresMenu(r.sortie, menuClient(), rang);
}

// Client 99 is not in the register and client 40 has state 1. Both sessions must stop right after
// their message: the 9 that follows the number would be a checkout choice if a menu were reached.
TEST(Accueil, ClientRefuseSansMenuNiFichierEcrit)
{
    for (auto [numero, message] :
         {std::pair{"99", "Client non trouvé. Impossible d'utiliser l'application.\n"},
          std::pair{"40", "Le client est suspendu et ne peut pas utiliser l'application.\n"}}) {
        Resultat r = seanceClient(std::string(numero) + "\n9\n");
        EXPECT_EQ(r.sortie, debut(2) + NUMERO + message);
        EXPECT_EQ(r.erreurs, "");
        EXPECT_EQ(r.statut, 0);
        // Comparing the whole map, rather than one file, also makes the test fail if the result
        // holds an additional file.
        EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", CATALOGUE}, {"client.txt", REGISTRE}}));
    }
}

// États 0 et 2, numéros 0 et négatifs : acceptés ; le registre est réécrit à la caisse.
TEST(Accueil, ClientsAcceptes)
{
    for (const char* numero : {"12", "41", "0", "-3"}) {
        // After the number come no budget, 10 litres, 10 kg, menu choice 9 for the checkout, then
        // 0 to decline the deduction.
        Resultat r = seanceClient(std::string(numero) + "\n0\n10\n10\n9\n0\n");
        EXPECT_EQ(r.sortie, ACCUEIL + menuClient() + CAISSE) << numero;
        EXPECT_EQ(r.fichiers.at("client.txt"),
                  registre({{12, 0.00}, {40, 0.00, 1}, {41, 3.50, 2}, {0, 12.50}, {-3, 1.00}}));
    }
}

TEST(Accueil, SaisiesRefuseesPuisReprises)
{
    // Traced in order: x12 is refused as a number and 12 accepted, 1 asks for a budget, 0 and -5
    // are refused before 100, then 0, -1 and abc are refused before 10 litres, and 0 is refused
    // before 20 kg. Zero is therefore invalid for the three limits.
    Resultat r = seanceClient("x12\n12\n1\n0\n-5\n100\n0\n-1\nabc\n10\n0\n20\n9\n0\n");
    EXPECT_EQ(r.sortie,
              debut(2) + NUMERO + "ERREUR : Veuillez entrer un numéro de client valide : " +
                  QUESTION_BUDGET + INVITE_BUDGET +
                  "ERREUR : Veuillez entrer un budget valide (nombre positif) : "
                  "ERREUR : Veuillez entrer un budget valide (nombre positif) : " +
                  INVITE_VOLUME +
                  "ERREUR : Veuillez entrer une taille de coffre valide (en litres) : "
                  "ERREUR : Veuillez entrer une taille de coffre valide (en litres) : "
                  "ERREUR : Veuillez entrer une taille de coffre valide (en litres) : " +
                  INVITE_CHARGE + "ERREUR : Veuillez entrer une charge maximale valide (en kg) : " +
                  menuClient() + CAISSE);
}

// La réponse à la question du budget laisse le reste de sa ligne à la lecture suivante.
TEST(Accueil, QuestionDuBudget)
{
    // « 1 250 » : le budget est 250 ; l'article 9 × 7 coûte 280.
    Resultat r = seanceClient("12\n1 250\n100\n500\n2\n9\n7\n9\n0\n");
    // ACCUEIL has no budget prompt, so its length plus that of INVITE_BUDGET covers exactly the
    // welcome of a client who gives a budget.
    EXPECT_EQ(r.sortie.substr(0, ACCUEIL.size() + INVITE_BUDGET.size()),
              debut(2) + NUMERO + QUESTION_BUDGET + INVITE_BUDGET + INVITE_VOLUME + INVITE_CHARGE);
    // Seven of article 9 weigh 210 kg for 500 and take 35 litres for 100, so the budget is the one
    // limit exceeded: 280 - 250 = 30.
    EXPECT_EQ(entreMenus(r, 0),
              REF + QTE + "Attention : dépassement du budget autorisé de 30.00 euros \n\n");

    // « 0 25 » : pas de budget, 25 litres ; « abc » : pas de budget, puis refus du volume.
    r = seanceClient("12\n0 25\n50\n9\n0\n");
    EXPECT_EQ(r.sortie, ACCUEIL + menuClient() + CAISSE);
    // Un entier hors 32 bits n'est pas une réponse : pas de budget, et ses chiffres sont lus.
    r = seanceClient("12\n99999999999 25\n50\n9\n0\n");
    EXPECT_EQ(r.sortie, ACCUEIL + menuClient() + CAISSE);
    // The letters stay in the input after the budget question and cost one refusal at the volume
    // prompt. The 25 on the following line is then taken as the volume.
    r = seanceClient("12\nabc\n25\n50\n9\n0\n");
    EXPECT_EQ(r.sortie, debut(2) + NUMERO + QUESTION_BUDGET + INVITE_VOLUME +
                            "ERREUR : Veuillez entrer une taille de coffre valide (en litres) : " +
                            INVITE_CHARGE + menuClient() + CAISSE);
}

// Ce qu'affiche l'ajout de l'article 5 × 3 par le client 12 (cagnotte 0) : 100 l, 50 kg.
const std::string LIGNE_5X3 =
    CONTENU +
    "5 \n"
    "Référence : 5\nQuantité : 3\n" +
    RECAP_LIGNE +
    "5   3     2.00        10.00      4.50     6.00           30.00      13.50      1.35\n"
    "Prix total à payer: 13.50 euros\n"
    "Cagnotte totale : 1.35 euros\n"
    "Volume utilise : 30.00 litres\n"
    "Volume restant : 70.00 litres\n"
    "Charge Actuelle: 6.00 kg\n"
    "Charge restante: 44.00 kg\n";

// « 1 » puis « 250 100 » : le budget est 250 et le volume 100, lus sur la même ligne. La
// ligne 9 × 21 (630 kg, 105 l, 840 €) le montre par ses trois dépassements.
TEST(Accueil, BudgetEtVolumeSurUneLigne)
{
    // The excesses follow from the values read: 630 - 500 = 130 kg, 105 - 100 = 5 litres and 840 -
    // 250 = 590 euros. They are reported in the order load, volume, budget, with the prefix
    // "Attention" on the first one alone.
    Resultat r = seanceClient("12\n1\n250 100\n500\n2\n9\n21\n9\n0\n");
    EXPECT_EQ(r.sortie, debut(2) + NUMERO + QUESTION_BUDGET + INVITE_BUDGET + INVITE_VOLUME +
                            INVITE_CHARGE + menuClient() + REF + QTE +
                            "Attention : dépassement de la charge autorisée de 130.00 kg \n"
                            "dépassement du volume autorisé de 5.00 litres \n"
                            "dépassement du budget autorisé de 590.00 euros \n\n" +
                            menuClient() + CAISSE);
}

// Toute réponse autre que 1 vaut non à la question du budget ; « 12abc » laisse « abc » à la
// question du volume, qui le refuse.
TEST(Accueil, AutresReponsesQueUnAuBudget)
{
    // The budget prompt must not appear for these answers, and the 100 on the next line must be
    // read as the volume. The expected text is thus the same as for 0.
    for (const char* reponse : {"2", "-1", "0"}) {
        Resultat r = seanceClient("12\n" + std::string(reponse) + "\n100\n50\n9\n0\n");
        EXPECT_EQ(r.sortie, ACCUEIL + menuClient() + CAISSE) << reponse;
    }
    Resultat r = seanceClient("12\n12abc\n100\n50\n9\n0\n");
    EXPECT_EQ(r.sortie, debut(2) + NUMERO + QUESTION_BUDGET + INVITE_VOLUME +
                            "ERREUR : Veuillez entrer une taille de coffre valide (en litres) : " +
                            INVITE_CHARGE + menuClient() + CAISSE);
}

TEST(Ajout, LigneAccepteeEtSonRecapitulatif)
{
    Resultat r = seanceClient(OUVERTURE_12 + "2\n5\n3\n9\n0\n");
    // Figures for 3 of article 5: 3 × 2 = 6 kg, 3 × 10 = 30 litres, 3 × 4.50 = 13.50 euros, and a
    // credit of one tenth of the price, 1.35. The remainders are 100 - 30 = 70 litres and 50 - 6 =
    // 44 kg.
    EXPECT_EQ(r.sortie, ACCUEIL + menuClient() + REF + QTE + LIGNE_5X3 + menuClient() + CAISSE);
    EXPECT_EQ(r.erreurs, "");
    // The first register line, "12 1.35 0" and its line break, is 10 characters long. A credit of
    // another width needs another length here, as with the negative credit further down.
    EXPECT_EQ(r.fichiers.at("client.txt").substr(0, 10), registre({{12, 1.35}}));
    EXPECT_EQ(r.fichiers.at("articles.txt"), CATALOGUE);
}

// One refused addition. The entry supplies the limits and the addition itself, because the limits
// decide which excesses are reported; the test adds the client number before it and the recap and
// checkout after it.
struct CasRefus {
    const char* entree; // après l'ouverture : budget, volume, charge, puis l'ajout
    const char* attendu;
};

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// the type. It shows the entry with its line breaks escaped in failure messages, instead of a dump
// of the bytes of the struct.
void PrintTo(const CasRefus& cas, std::ostream* os)
{
    *os << testing::PrintToString(cas.entree);
}

class AjoutRefuse : public testing::TestWithParam<CasRefus> {};

// Une ligne qui dépasse une limite n'entre pas au panier et ne crédite rien.
TEST_P(AjoutRefuse, DepassementsDansLOrdre)
{
    // The 1 after the refused addition asks for the recap, which is how the test sees that the
    // basket is still empty.
    Resultat r = seanceClient(std::string("12\n") + GetParam().entree + "1\n9\n0\n");
    EXPECT_EQ(entreMenus(r, 0), REF + QTE + "Attention : " + GetParam().attendu + "\n");
    // CONTENU is 20 bytes long and the references in the basket follow it. A line break as the
    // 21st byte therefore means that the basket holds no line.
    EXPECT_EQ(entreMenus(r, 1).substr(0, 21), CONTENU + "\n");
    EXPECT_EQ(r.fichiers.at("client.txt").substr(0, 10), registre({{12, 0.00}}));
}

// First case: 30 litres for 20, so 10 over. Second: 60 kg for 50 and 80 euros for 50, while 10
// litres fit in 100. Third: 30 kg, 5 litres and 40 euros against limits of 1 each, giving 29, 4
// and 39; its space after the 9 also checks that the rest of the reference line is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, AjoutRefuse,
    testing::Values(
        CasRefus{"0\n20\n50\n2\n5\n3\n", "dépassement du volume autorisé de 10.00 litres \n"},
        CasRefus{"1\n50\n100\n50\n2\n9\n2\n", "dépassement de la charge autorisée de 10.00 kg \n"
                                              "dépassement du budget autorisé de 30.00 euros \n"},
        CasRefus{"1\n1\n1\n1\n2\n9 \n1\n", "dépassement de la charge autorisée de 29.00 kg \n"
                                           "dépassement du volume autorisé de 4.00 litres \n"
                                           "dépassement du budget autorisé de 39.00 euros \n"}));

TEST(Ajout, LimitesAtteintesExactementEtSansBudget)
{
    // 25 × 2 kg = 50 kg pour 50 kg et 25 × 4 l = 100 l pour 100 l ; sans budget,
    // 40 000 € passent.
    Resultat r =
        seanceClient("12\n0\n100\n50\n2\n5\n25\n2\n9\n1\n9\n0\n", "5 2 4 4.5\n9 1 1 40000\n");
    // Reaching a limit exactly is accepted, and the remainders print as 0.00.
    EXPECT_NE(entreMenus(r, 0).find("Volume restant : 0.00 litres\nCharge Actuelle: 50.00 kg\n"
                                    "Charge restante: 0.00 kg\n"),
              std::string::npos);
    // The screen shown after an addition totals the new line alone: 40000.00, not 40112.50 with
    // the 25 × 4.50 = 112.50 of the first line. The list of references above it does cover the
    // whole basket.
    EXPECT_NE(entreMenus(r, 1).find("Prix total à payer: 40000.00 euros\n"), std::string::npos);
}

// Chaque ligne est jugée seule ; le récapitulatif additionne tout.
TEST(Ajout, DeuxLignesDeSoixanteLitresDansCentLitres)
{
    Resultat r = seanceClient(OUVERTURE_12 + "2\n7\n1\n2\n7\n1\n1\n9\n0\n");
    EXPECT_NE(entreMenus(r, 1).find(CONTENU + "7 7 \n"), std::string::npos);
    // Each line takes 60 litres for 100 and passes, though together they reach 120, hence the
    // negative remainder of -20. The cagnotte reads 0.45 and not 0.44 because the two credits of
    // 0.225 are added unrounded, while each would print as 0.22.
    EXPECT_EQ(entreMenus(r, 2), CONTENU + "7 7 \n" + RECAP_PANIER +
                                    "7\t 1\t 1.00\t 60.00\t 2.25\t 1.00\t 60.00\t 2.25\n"
                                    "7\t 1\t 1.00\t 60.00\t 2.25\t 1.00\t 60.00\t 2.25\n"
                                    "Prix total à payer: 4.50 euros\n"
                                    "Cagnotte totale : 0.45 euros\n"
                                    "Volume utilise : 120.00 litres\n"
                                    "Volume restant : -20.00 litres\n"
                                    "Charge Actuelle: 2.00 kg\n"
                                    "Charge restante: 48.00 kg\n");
    EXPECT_EQ(r.fichiers.at("client.txt").substr(0, 10), registre({{12, 0.45}}));
}

// Le crédit se calcule en double et s'arrondit une fois : 2,25 donne 0,22 et 0,05 donne 0,00.
TEST(Ajout, CreditDeLaCagnotte)
{
    // A tenth of 2.25 is 0.225, printed as 0.22 both in the line and in the cagnotte.
    Resultat r = seanceClient(OUVERTURE_12 + "2\n7\n1\n9\n0\n");
    EXPECT_NE(entreMenus(r, 0).find("2.25      0.22\n"), std::string::npos);
    EXPECT_NE(entreMenus(r, 0).find("Cagnotte totale : 0.22 euros\n"), std::string::npos);
    // A tenth of 0.05 is 0.005, which prints as 0.00.
    r = seanceClient(OUVERTURE_12 + "2\n8\n1\n9\n0\n");
    EXPECT_NE(entreMenus(r, 0).find("Cagnotte totale : 0.00 euros\n"), std::string::npos);
}

// Quantités nulles et négatives : acceptées, avec des chiffres nuls ou négatifs.
TEST(Ajout, QuantitesNullesEtNegatives)
{
    Resultat r = seanceClient(OUVERTURE_12 + "2\n5\n0\n2\n5\n-2\n1\n9\n0\n");
    EXPECT_NE(entreMenus(r, 0).find("Cagnotte totale : 0.00 euros\n"), std::string::npos);
    // Minus 2 of article 5 gives -4 kg, -20 litres, -9.00 euros and a credit of -0.90. No limit is
    // exceeded, so the line enters the basket.
    EXPECT_NE(entreMenus(r, 1).find("5   -2     2.00        10.00      4.50     -4.00           "
                                    "-20.00      -9.00      -0.90\n"),
              std::string::npos);
    // The full recap adds 0 and -20 litres, so the remaining volume rises above the limit: 100 +
    // 20 = 120.
    EXPECT_NE(entreMenus(r, 2).find("Volume restant : 120.00 litres\n"), std::string::npos);
    EXPECT_EQ(r.fichiers.at("client.txt").substr(0, 11), registre({{12, -0.90}}));
}

TEST(Ajout, ReferenceRedemandeeTantQuElleNEstPasAuCatalogue)
{
    const std::string absent = "ERREUR : Article non trouvé. Veuillez entrer une référence "
                               "valide.\n";
    // « 5 3 » : 5 est pris, 3 est jeté avec la ligne ; « 2abc » donne 2, « abc » est jeté.
    Resultat r = seanceClient(OUVERTURE_12 + "2\n99\nabc\n2abc\n5 3\n4\n9\n0\n");
    std::string partie = entreMenus(r, 0);
    EXPECT_TRUE(partie.starts_with(
        REF + absent + REF + "ERREUR : Veuillez entrer une référence valide (nombre) : " + absent +
        REF + QTE + CONTENU + "5 \n"))
        << partie;
    EXPECT_NE(partie.find("Quantité : 4\n"), std::string::npos);
}

// With an empty catalogue no reference could ever be accepted, so asking again would never end.
// The addition gives up after one message, and the 9 that follows must be read as a menu choice.
TEST(Ajout, CatalogueVideRameneAuMenu)
{
    Resultat r = seanceClient(OUVERTURE_12 + "2\n5\n9\n0\n", "");
    EXPECT_EQ(entreMenus(r, 0),
              REF + "ERREUR : Article non trouvé. Veuillez entrer une référence valide.\n");
    EXPECT_EQ(r.sortie.substr(r.sortie.size() - CAISSE.size()), CAISSE);
}

TEST(Ajout, PanierPleinACentLignes)
{
    std::string entree = OUVERTURE_12;
    // Each addition is judged alone, at 0.5 kg and 1 litre, so the number of lines is what stops
    // the basket. The accepted additions occupy ranks 0 to 99 and the refused one rank 100.
    for (int i = 0; i < CAPACITE_TABLE; ++i) {
        entree += "2\n8\n1\n";
    }
    // The full basket is refused before a reference is asked for. The 3 after the refused 2 is
    // thus left for the menu, and 8 is the reference to delete.
    Resultat r = seanceClient(entree + "2\n3\n8\n9\n0\n");
    EXPECT_EQ(entreMenus(r, 100), "Panier plein : impossible d'ajouter plus de 100 lignes.\n");
    // « 3 » est un choix du menu : supprimer une ligne.
    EXPECT_EQ(entreMenus(r, 101),
              "Entrez la référence de l'article à supprimer : Article supprimé du panier avec "
              "succès.\n");
}

// Un prix de ligne qui ne tient pas dans un float ne peut ni s'afficher ni se relire.
TEST(Ajout, LigneTropCherePourLaCagnotte)
{
    // The price is 2,000,000,000 × 1e30 = 2e39, above the largest float, about 3.4e38. The
    // quantity itself still fits in 32 bits, and without a budget no other limit steps in.
    Resultat r = seanceClient(OUVERTURE_12 + "2\n6\n2000000000\n1\n9\n0\n");
    EXPECT_EQ(entreMenus(r, 0),
              REF + QTE +
                  "Attention : montant de la ligne trop élevé ; la ligne n'est pas ajoutée.\n\n");
    EXPECT_EQ(entreMenus(r, 1).substr(0, 21), CONTENU + "\n");
    EXPECT_EQ(r.fichiers.at("client.txt").substr(0, 10), registre({{12, 0.00}}));
}

// Une cagnotte infinie dans le fichier n'empêche pas d'acheter ; elle le reste.
TEST(Ajout, UneCagnotteInfinieNeBloquePasLePanier)
{
    // Here the infinity comes from the register and not from the price of the line. Adding 1.35
    // leaves it infinite, so the same text must be written back at the checkout.
    Resultat r = seanceClient(OUVERTURE_12 + "2\n5\n3\n9\n0\n", CATALOGUE, "12 inf 0\n");
    EXPECT_NE(entreMenus(r, 0).find("Cagnotte totale : inf euros\n"), std::string::npos)
        << r.sortie;
    EXPECT_EQ(r.fichiers.at("client.txt"), "12 inf 0\n");
    EXPECT_EQ(r.statut, 0);
}

TEST(Recapitulatif, PanierVide)
{
    // Client 41 starts with 3.50, which shows that the recap prints the stored cagnotte even when
    // nothing has been bought.
    Resultat r = seanceClient("41\n0\n100\n50\n1\n9\n0\n");
    EXPECT_EQ(entreMenus(r, 0), CONTENU + "\n" + RECAP_PANIER +
                                    "Prix total à payer: 0.00 euros\n"
                                    "Cagnotte totale : 3.50 euros\n"
                                    "Volume utilise : 0.00 litres\n"
                                    "Volume restant : 100.00 litres\n"
                                    "Charge Actuelle: 0.00 kg\n"
                                    "Charge restante: 50.00 kg\n");
}

// Les trois totaux avancent par multiplication-addition fusionnée, arrondie une fois :
// 0,1 puis 4,7 × 77 777 donnent 365 552,00 (deux arrondis donneraient 365 551,97).
TEST(Recapitulatif, TotauxEnMultiplicationAdditionFusionnee)
{
    // Near 365,552 neighbouring floats are 1/32 apart, about 0.03, so one extra rounding shows in
    // the second decimal. Weight, volume and price are equal for each article so that the three
    // totals meet the same case, and limits of 1,000,000 let both lines in.
    Resultat r = seanceClient("12\n0\n1000000\n1000000\n2\n1\n1\n2\n2\n77777\n1\n9\n0\n",
                              catalogue({{1, 0.1, 0.1, 0.1}, {2, 4.7, 4.7, 4.7}}));
    std::string partie = entreMenus(r, 2);
    EXPECT_NE(partie.find("Prix total à payer: 365552.00 euros\n"
                          "Cagnotte totale : 36555.20 euros\n"
                          "Volume utilise : 365552.00 litres\n"
                          "Volume restant : 634448.00 litres\n"
                          "Charge Actuelle: 365552.00 kg\n"
                          "Charge restante: 634448.00 kg\n"),
              std::string::npos)
        << partie;
}

// La dernière ligne du catalogue et du registre se trouve comme la première : accueil,
// ajout, récapitulatif et déduction du client 41, avec l'article 7.
TEST(Recapitulatif, DernieresLignesDesTables)
{
    Resultat r = seanceClient("41\n0\n100\n50\n2\n7\n1\n1\n9\n1\n3\n",
                              catalogue({{5, 2, 10, 4.5}, {7, 1, 60, 2.25}}), "12 0 0\n41 3.5 2\n");
    // The cagnotte is 3.5 + 0.225 = 3.725, printed as 3.72.
    EXPECT_EQ(entreMenus(r, 1), CONTENU + "7 \n" + RECAP_PANIER +
                                    "7\t 1\t 1.00\t 60.00\t 2.25\t 1.00\t 60.00\t 2.25\n"
                                    "Prix total à payer: 2.25 euros\n"
                                    "Cagnotte totale : 3.72 euros\n"
                                    "Volume utilise : 60.00 litres\n"
                                    "Volume restant : 40.00 litres\n"
                                    "Charge Actuelle: 1.00 kg\n"
                                    "Charge restante: 49.00 kg\n");
    EXPECT_TRUE(r.sortie.ends_with(QUESTION_CAISSE + MONTANT + DEDUIT + AU_REVOIR));
    // The deduction applies to the unrounded value: 3.725 - 3 = 0.725, written as 0.72. Client 12,
    // placed first, must come out unchanged.
    EXPECT_EQ(r.fichiers.at("client.txt"), registre({{12, 0.00}, {41, 0.72, 2}}));
}

const std::string ABSENT_PANIER =
    "Article non trouvé dans le panier. Veuillez entrer une référence valide.\n";
const std::string SUPPRIMER = "Entrez la référence de l'article à supprimer : ";

TEST(Modifications, SupprimerUneLigne)
{
    // Panier vide ; puis 5, 7, 5 : supprimer 5 ôte le premier, puis 7 (au milieu de 7, 5).
    Resultat r =
        seanceClient(OUVERTURE_12 + "3\n5\n2\n5\n1\n2\n7\n1\n2\n5\n2\n3\n5 7\n3\nx\n7\n1\n9\n0\n");
    EXPECT_EQ(entreMenus(r, 0), SUPPRIMER + ABSENT_PANIER);
    EXPECT_EQ(entreMenus(r, 4), SUPPRIMER + "Article supprimé du panier avec succès.\n");
    EXPECT_EQ(entreMenus(r, 5), SUPPRIMER +
                                    "ERREUR : Veuillez entrer une référence valide (nombre) : "
                                    "Article supprimé du panier avec succès.\n");
    std::string recap = entreMenus(r, 6);
    EXPECT_EQ(recap.substr(0, 24), CONTENU + "5 \nR") << recap;
    // The quantity of 2 tells the two lines of article 5 apart: the line added first, with
    // quantity 1, is the one that was deleted.
    EXPECT_NE(recap.find("5\t 2\t 2.00"), std::string::npos) << recap;
}

TEST(Modifications, ChangerUneQuantite)
{
    // 5 × 1 puis 5 × 2 ; la première ligne passe à 40 (80 kg pour 50), puis on vérifie.
    Resultat r =
        seanceClient(OUVERTURE_12 + "4\n5\n2\n5\n1\n2\n5\n2\n4\n5 9\n40 1\n4\n8\n1\n9\n0\n");
    EXPECT_EQ(entreMenus(r, 0), "Entrez la référence de l'article : " + ABSENT_PANIER);
    EXPECT_EQ(entreMenus(r, 3), REF + QTE + "Quantité modifiée avec succès.\n");
    EXPECT_EQ(entreMenus(r, 4), REF + ABSENT_PANIER);
    std::string recap = entreMenus(r, 5);
    // A changed quantity is not checked against the limits, unlike an addition. The totals become
    // 400 + 20 = 420 litres for 100 and 80 + 4 = 84 kg for 50, hence the remainders of -320 and
    // -34.
    EXPECT_NE(recap.find("5\t 40\t 2.00\t 10.00\t 4.50\t 80.00\t 400.00\t 180.00\n"
                         "5\t 2\t 2.00\t 10.00\t 4.50\t 4.00\t 20.00\t 9.00\n"),
              std::string::npos)
        << recap;
    EXPECT_NE(recap.find("Volume restant : -320.00 litres\n"), std::string::npos);
    EXPECT_NE(recap.find("Charge restante: -34.00 kg\n"), std::string::npos);
    // Les crédits restent ceux des ajouts : 0,45 + 0,90.
    EXPECT_NE(recap.find("Cagnotte totale : 1.35 euros\n"), std::string::npos);
}

// Une ligne supprimée ne se supprime pas deux fois ; après la réinitialisation, aucune
// quantité ne se change plus.
TEST(Modifications, RienNeResteApresSuppressionOuReinitialisation)
{
    // By rank: 0 adds, 1 and 2 delete the same reference twice, 3 adds it again, 4 resets the
    // basket and 5 tries to change a quantity. No quantity is asked for in that last step because
    // the reference is not found first.
    Resultat r = seanceClient(OUVERTURE_12 + "2\n5\n1\n3\n5\n3\n5\n2\n5\n1\n5\n4\n5\n9\n0\n");
    EXPECT_EQ(entreMenus(r, 1), SUPPRIMER + "Article supprimé du panier avec succès.\n");
    EXPECT_EQ(entreMenus(r, 2), SUPPRIMER + ABSENT_PANIER);
    EXPECT_EQ(entreMenus(r, 4), "Panier réinitialisé avec succès.\n");
    EXPECT_EQ(entreMenus(r, 5), REF + ABSENT_PANIER);
}

TEST(Modifications, QuantiteNulleOuNegativeGardeLaLigne)
{
    // The line stays in the basket with figures of the opposite sign: -3 × 2 kg, -3 × 10 litres
    // and -3 × 4.50 euros.
    Resultat r = seanceClient(OUVERTURE_12 + "2\n5\n1\n4\n5\n-3\n1\n9\n0\n");
    EXPECT_NE(entreMenus(r, 2).find("5\t -3\t 2.00\t 10.00\t 4.50\t -6.00\t -30.00\t -13.50\n"),
              std::string::npos);
}

TEST(Modifications, ReinitialiserGardeLesCredits)
{
    Resultat r = seanceClient(OUVERTURE_12 + "2\n5\n3\n5\n1\n9\n0\n");
    EXPECT_EQ(entreMenus(r, 1), "Panier réinitialisé avec succès.\n");
    std::string recap = entreMenus(r, 2);
    EXPECT_EQ(recap.substr(0, 21), CONTENU + "\n");
    EXPECT_NE(recap.find("Cagnotte totale : 1.35 euros\n"), std::string::npos);
    // The credit of 1.35 is granted at the addition, so it is still written at the checkout
    // although the basket is empty by then.
    EXPECT_EQ(r.fichiers.at("client.txt").substr(0, 10), registre({{12, 1.35}}));
}

TEST(Menu, ChoixRefuses)
{
    // 7 and 6 get a message and a fresh menu, whereas 12 and abc are asked for again without one.
    // The 9 on the same line as the 6 is kept as the next choice and opens the checkout, where 0
    // declines.
    Resultat r = seanceClient(OUVERTURE_12 + "7\n12\nabc\n6 9\n0\n");
    EXPECT_EQ(r.sortie, ACCUEIL + menuClient() + "Veuillez entrer un choix valide !\n" +
                            menuClient() + "ERREUR : Veuillez entrer un choix valide : " +
                            "ERREUR : Veuillez entrer un choix valide : " +
                            "Veuillez entrer un choix valide !\n" + menuClient() + CAISSE);
}

struct CasCaisse {
    const char* registre; // ligne du client 12
    const char* reponses; // réponses à la caisse
    const char* sortie;   // après la question
    const char* fichier;  // ligne du client 12 ensuite
};

void PrintTo(const CasCaisse& cas, std::ostream* os)
{
    *os << testing::PrintToString(cas.reponses);
}

class Caisse : public testing::TestWithParam<CasCaisse> {};

TEST_P(Caisse, DeductionEtRegistreEcrit)
{
    const CasCaisse& cas = GetParam();
    // Client 40 follows client 12 in the register, so the test also checks that a deduction leaves
    // the other line alone.
    Resultat r = seanceClient(OUVERTURE_12 + "9\n" + cas.reponses, CATALOGUE,
                              std::string(cas.registre) + registre({{40, 0, 1}}));
    EXPECT_EQ(r.sortie, ACCUEIL + menuClient() + QUESTION_CAISSE + cas.sortie + AU_REVOIR);
    EXPECT_EQ(r.fichiers.at("client.txt"), std::string(cas.fichier) + registre({{40, 0.00, 1}}));
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(r.statut, 0);
}

// The table below stores c_str() pointers into these three strings. They must live as long as the
// tests, which their namespace scope ensures; a temporary string in the table would leave dangling
// pointers.
const std::string MONTANT_DEDUIT = MONTANT + DEDUIT;
const std::string MONTANT_INSUFFISANT =
    MONTANT + "Cagnotte insuffisante. Impossible de déduire la cagnotte.\n";
const std::string MONTANT_INVALIDE =
    MONTANT + "Montant invalide. Impossible de déduire la cagnotte.\n";

// The first six answers are not 1, so no amount is asked for and a 1 on the next line is not taken
// as a second try. Then the amount may equal the balance or be 0, but 12.51 exceeds 12.5, and 0
// exceeds a balance of -1. Negative, unreadable, infinite, overflowing or absent amounts are
// invalid and leave the balance as it was.
INSTANTIATE_TEST_SUITE_P(
    Table, Caisse,
    testing::Values(
        CasCaisse{"12 12.5 0\n", "0\n", "", "12 12.50 0\n"},
        CasCaisse{"12 12.5 0\n", "2\n1\n", "", "12 12.50 0\n"},
        CasCaisse{"12 12.5 0\n", "-1\n1\n", "", "12 12.50 0\n"},
        CasCaisse{"12 12.5 0\n", "12abc\n", "", "12 12.50 0\n"},
        CasCaisse{"12 12.5 0\n", "abc\n", "", "12 12.50 0\n"},
        CasCaisse{"12 12.5 0\n", "", "", "12 12.50 0\n"},
        CasCaisse{"12 12.5 0\n", "1\n2.5\n", MONTANT_DEDUIT.c_str(), "12 10.00 0\n"},
        CasCaisse{"12 12.5 0\n", "1 12.5\n", MONTANT_DEDUIT.c_str(), "12 0.00 0\n"},
        CasCaisse{"12 12.5 0\n", "1\n0\n", MONTANT_DEDUIT.c_str(), "12 12.50 0\n"},
        CasCaisse{"12 12.5 0\n", "1\n12.51\n", MONTANT_INSUFFISANT.c_str(), "12 12.50 0\n"},
        CasCaisse{"12 -1 0\n", "1\n0\n", MONTANT_INSUFFISANT.c_str(), "12 -1.00 0\n"},
        CasCaisse{"12 12.5 0\n", "1\n-5\n", MONTANT_INVALIDE.c_str(), "12 12.50 0\n"},
        CasCaisse{"12 12.5 0\n", "1\nabc\n", MONTANT_INVALIDE.c_str(), "12 12.50 0\n"},
        CasCaisse{"12 12.5 0\n", "1\ninf\n", MONTANT_INVALIDE.c_str(), "12 12.50 0\n"},
        CasCaisse{"12 12.5 0\n", "1\n1e999\n", MONTANT_INVALIDE.c_str(), "12 12.50 0\n"},
        CasCaisse{"12 12.5 0\n", "1\n", MONTANT_INVALIDE.c_str(), "12 12.50 0\n"}));

// La fin de l'entrée après l'accueil abandonne l'opération en cours et passe en caisse, sa
// question valant non ; avant, elle termine la séance sans rien écrire ni rien afficher de
// plus.
struct CasFin {
    const char* entree;
    std::string sortie;
    // The default suits the sessions that end before the checkout and so leave the register as it
    // was supplied. Cases that reach the checkout must give the rewritten text.
    std::string registre = REGISTRE; // le registre laissé
};

void PrintTo(const CasFin& cas, std::ostream* os)
{
    *os << testing::PrintToString(cas.entree);
}

class FinDeLEntree : public testing::TestWithParam<CasFin> {};

TEST_P(FinDeLEntree, SortieEntiere)
{
    const CasFin& cas = GetParam();
    // Nothing is appended to the entry, unlike in the other tables, so the input really ends where
    // the case ends, even in the middle of a line.
    Resultat r = seanceClient(cas.entree);
    EXPECT_EQ(r.sortie, cas.sortie);
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.fichiers.at("client.txt"), cas.registre);
}

const std::string REECRIT =
    registre({{12, 0.00}, {40, 0.00, 1}, {41, 3.50, 2}, {0, 12.50}, {-3, 1.00}});

// The first five cases stop before the first menu, so they expect neither a checkout nor a
// rewritten register. In the seventh, the final 5 is accepted without a line break, then the
// quantity is lacking: the second addition is dropped while the credit of the first remains.
// substr(9) removes "12 0.00 0" and keeps its line break.
INSTANTIATE_TEST_SUITE_P(
    Table, FinDeLEntree,
    testing::Values(
        CasFin{"", debut(2) + NUMERO}, CasFin{"12\n", debut(2) + NUMERO + QUESTION_BUDGET},
        CasFin{"12\n1\n", debut(2) + NUMERO + QUESTION_BUDGET + INVITE_BUDGET},
        CasFin{"12\n0\n100\n", ACCUEIL},
        CasFin{"12\n0\n100\n-1\n",
               ACCUEIL + "ERREUR : Veuillez entrer une charge maximale valide (en kg) : "},
        CasFin{"12\n0\n100\n50\n2\n", ACCUEIL + menuClient() + REF + CAISSE, REECRIT},
        CasFin{"12\n0\n100\n50\n2\n5\n3\n2\n5",
               ACCUEIL + menuClient() + REF + QTE + LIGNE_5X3 + menuClient() + REF + QTE + CAISSE,
               "12 1.35 0" + REECRIT.substr(9)},
        CasFin{"12\n0\n100\n50\nabc",
               ACCUEIL + menuClient() + "ERREUR : Veuillez entrer un choix valide : " + CAISSE,
               REECRIT}));

} // namespace
