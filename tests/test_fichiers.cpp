// Les fichiers de données vus par une séance entière : formats réécrits, chargements
// ratés ou interrompus, sauvegardes qui échouent.
#include "harnais.hpp"

#include <gtest/gtest.h>

namespace {

using Fichiers = std::map<std::string, std::string>;

const std::string ILLISIBLE_ARTICLES =
    "Attention : données illisibles dans donnee/articles.txt après 1 enregistrements ; la suite "
    "du fichier est ignorée.\n";
const std::string BAK_ARTICLES =
    "Ancien contenu de donnee/articles.txt conservé dans donnee/articles.txt.bak\n";

// Quitter sans rien changer réécrit le catalogue au format du programme.
TEST(Fichiers, QuitterReecritLeCatalogueAuFormatDuProgramme)
{
    Resultat r = executer(
        {.entree = "1\n1\n9\n", .articles = "7 1.5 2 3 8 0.25 1 4", .clients = "12   3.5 0\n"});
    EXPECT_EQ(r.sortie, debut(1) + menuResp() +
                            "\t Liste des articles\n\n\t Ref\t Poids\t Volume\t Prix\n"
                            "\t 7\t  1.50\t  2.00\t  3.00\n\n"
                            "\t 8\t  0.25\t  1.00\t  4.00\n\n" +
                            menuResp() + quitterResp());
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", "\t 7\t  1.50\t 2.00\t 3.00\n"
                                                     "\t 8\t  0.25\t 1.00\t 4.00\n"},
                                    {"client.txt", "12   3.5 0\n"}}));
}

TEST(Fichiers, CatalogueAbsentUtiliseVidePuisCree)
{
    Scenario scenario;
    scenario.entree = "1\n1\n9\n";
    scenario.clients = "";
    Resultat r = executer(scenario);
    EXPECT_EQ(r.erreurs, "fopen: No such file or directory\n");
    EXPECT_EQ(r.sortie, debut(1) + menuResp() +
                            "\t Liste des articles\n\n\t Ref\t Poids\t Volume\t Prix\n" +
                            menuResp() + quitterResp());
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", ""}, {"client.txt", ""}}));
}

// Un catalogue illisible en partie : avertissement au chargement, copie de l'ancien
// fichier à la sauvegarde, et le reste de la séance comme d'habitude.
TEST(Fichiers, CatalogueInterrompuEstConserveAvantDEtreRemplace)
{
    Scenario scenario;
    scenario.entree = "1\n9\n";
    scenario.articles = "1 2 3 4\n5 x 6 7\n";
    scenario.clients = "";
    scenario.fusionner = true;
    Resultat r = executer(scenario);
    EXPECT_EQ(r.sortie, debut(1) + ILLISIBLE_ARTICLES + menuResp() + BAK_ARTICLES + quitterResp());
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", "\t 1\t  2.00\t 3.00\t 4.00\n"},
                                    {"articles.txt.bak", "1 2 3 4\n5 x 6 7\n"},
                                    {"client.txt", ""}}));
}

std::string clients(int n)
{
    std::string texte;
    for (int i = 1; i <= n; ++i) {
        texte += std::to_string(i) + " 0.50 0\n";
    }
    return texte;
}

// Au-delà de cent clients, le 101e n'est pas chargé : il ne peut pas ouvrir de séance,
// et le fichier reste intact puisque la séance est refusée.
TEST(Fichiers, RegistrePleinAuChargement)
{
    Resultat r = executer({.entree = "2\n101\n", .articles = "", .clients = clients(101)});
    EXPECT_EQ(r.erreurs, "Tableau plein");
    EXPECT_EQ(r.sortie, debut(2) + "Veuillez saisir votre numéro de client : "
                                   "Client non trouvé. Impossible d'utiliser l'application.\n");
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", ""}, {"client.txt", clients(101)}}));
}

TEST(Fichiers, RegistreInterrompuConserveAuPassageEnCaisse)
{
    Resultat r = executer(
        {.entree = "2\n3\n0\n10\n10\n9\n0\n", .articles = "", .clients = clients(3) + "4 0.5\n"});
    EXPECT_EQ(r.erreurs, "Attention : données illisibles dans donnee/client.txt après 3 "
                         "enregistrements ; la suite du fichier est ignorée.\n"
                         "Ancien contenu de donnee/client.txt conservé dans "
                         "donnee/client.txt.bak\n");
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", ""},
                                    {"client.txt", clients(3)},
                                    {"client.txt.bak", clients(3) + "4 0.5\n"}}));
    EXPECT_EQ(r.statut, 0);
}

// Sans dossier donnee/, les deux chargements échouent, la sauvegarde aussi ; la séance
// se déroule sur des tables vides et rien n'est créé.
TEST(Fichiers, SansDossierDeDonnees)
{
    Scenario scenario;
    scenario.entree = "2\n5\n";
    scenario.sansDossier = true;
    Resultat r = executer(scenario);
    EXPECT_EQ(r.erreurs, "fopen: No such file or directory\nfopen: No such file or directory\n");
    EXPECT_EQ(r.sortie, debut(2) + "Veuillez saisir votre numéro de client : "
                                   "Client non trouvé. Impossible d'utiliser l'application.\n");
    EXPECT_TRUE(r.fichiers.empty());
    EXPECT_EQ(r.statut, 0);
}

struct CasLimite {
    long octets;
    const char* interface; // entrée de la séance
    const char* erreur;    // rapport d'échec attendu
};

void PrintTo(const CasLimite& cas, std::ostream* os)
{
    *os << cas.octets << " octets";
}

class SauvegardeImpossible : public testing::TestWithParam<CasLimite> {};

// Une écriture qui échoue (fichier trop gros) laisse l'ancien fichier tel quel, sans
// temporaire, et le rapport de ce fichier précède « Au revoir ! ».
TEST_P(SauvegardeImpossible, LAncienFichierResteIntact)
{
    const CasLimite& cas = GetParam();
    std::string articles;
    std::string registre;
    for (int i = 1; i <= 60; ++i) {
        articles += std::to_string(i) + " 1 1 1\n";
        registre += std::to_string(i) + " 1 0\n";
    }
    Scenario scenario;
    scenario.entree = cas.interface;
    scenario.articles = articles;
    scenario.clients = registre;
    scenario.limiteFichier = cas.octets;
    scenario.fusionner = true;
    Resultat r = executer(scenario);
    EXPECT_TRUE(r.sortie.ends_with(std::string(cas.erreur) + "Au revoir !\n")) << r.sortie;
    EXPECT_EQ(r.sortie.find("Sauvegarde des"), std::string::npos);
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", articles}, {"client.txt", registre}}));
    EXPECT_EQ(r.statut, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SauvegardeImpossible,
    testing::Values(CasLimite{0, "1\n9\n", "\n Problème ouverture ficher\n"},
                    CasLimite{1000, "1\n9\n", "\n Problème ouverture ficher\n"},
                    CasLimite{0, "2\n1\n0\n5\n5\n9\n0\n", "fopen: File too large\n"},
                    CasLimite{300, "2\n1\n0\n5\n5\n9\n0\n", "fopen: File too large\n"}));

} // namespace
