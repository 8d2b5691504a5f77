// Les fichiers de données vus par une séance entière : formats réécrits, chargements
// ratés ou interrompus, sauvegardes qui échouent.
#include "harnais.hpp"

#include <gtest/gtest.h>

namespace {

using Fichiers = std::map<std::string, std::string>;

// Quitter sans rien changer réécrit le catalogue au format du programme.
TEST(Fichiers, QuitterReecritLeCatalogueAuFormatDuProgramme)
{
    Resultat r = executer({.entree = "1\n1\n9\n",
                           .articles = "7 1.5 2 3 8 0.25 1 4",
                           .clients = brut("12   3.5 0\n")});
    EXPECT_EQ(r.sortie, debut(1) + menuResp() +
                            "\t Liste des articles\n\n\t Ref\t Poids\t Volume\t Prix\n"
                            "\t 7\t  1.50\t  2.00\t  3.00\n\n"
                            "\t 8\t  0.25\t  1.00\t  4.00\n\n" +
                            menuResp() + FIN_RESP);
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", "\t 7\t  1.50\t 2.00\t 3.00\n"
                                                     "\t 8\t  0.25\t 1.00\t 4.00\n"},
                                    {"client.txt", brut("12   3.5 0\n")}}));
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
                            menuResp() + FIN_RESP);
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", ""}, {"client.txt", ""}}));
}

// Un catalogue illisible en partie : avertissement au chargement, copie de l'ancien
// fichier à la sauvegarde, et le reste de la séance comme d'habitude.
TEST(Fichiers, CatalogueInterrompuEstConserveAvantDEtreRemplace)
{
    Scenario scenario;
    scenario.entree = "1\n9\n";
    scenario.articles = brut("1 2 3 4\n5 x 6 7\n");
    scenario.clients = "";
    scenario.fusionner = true;
    Resultat r = executer(scenario);
    EXPECT_EQ(r.sortie, debut(1) + illisible("articles.txt", 2) + menuResp() +
                            copieBak("articles.txt") + FIN_RESP);
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", "\t 1\t  2.00\t 3.00\t 4.00\n"},
                                    {"articles.txt.bak", brut("1 2 3 4\n5 x 6 7\n")},
                                    {"client.txt", ""}}));
}

// Au-delà de cent clients, le 101e n'est pas chargé : il ne peut pas ouvrir de séance,
// et le fichier reste intact puisque la séance est refusée.
TEST(Fichiers, RegistrePleinAuChargement)
{
    Resultat r = executer({.entree = "2\n101\n",
                           .articles = "",
                           .clients = numerotees(1, CAPACITE_TABLE + 1, "", " 0.50 0\n")});
    EXPECT_EQ(r.erreurs, "Tableau plein");
    EXPECT_EQ(r.sortie,
              debut(2) + NUMERO + "Client non trouvé. Impossible d'utiliser l'application.\n");
    EXPECT_EQ(r.fichiers,
              (Fichiers{{"articles.txt", ""},
                        {"client.txt", numerotees(1, CAPACITE_TABLE + 1, "", " 0.50 0\n")}}));
}

TEST(Fichiers, RegistreInterrompuConserveAuPassageEnCaisse)
{
    Resultat r = executer({.entree = "2\n3\n0\n10\n10\n9\n0\n",
                           .articles = "",
                           .clients = numerotees(1, 3, "", " 0.50 0\n") + "4 0.5\n"});
    EXPECT_EQ(r.erreurs, "Attention : donnee/client.txt est illisible à partir de "
                         "l'enregistrement n° 4 ; la suite du fichier est ignorée.\n"
                         "Ancien contenu de donnee/client.txt conservé dans "
                         "donnee/client.txt.bak\n");
    EXPECT_EQ(r.fichiers,
              (Fichiers{{"articles.txt", ""},
                        {"client.txt", numerotees(1, 3, "", " 0.50 0\n")},
                        {"client.txt.bak", numerotees(1, 3, "", " 0.50 0\n") + "4 0.5\n"}}));
    EXPECT_EQ(r.statut, 0);
}

const std::string SANS_DOSSIER =
    "Pas de dossier donnee/ ici : il sera créé à la première sauvegarde.\n"
    "fopen: No such file or directory\nfopen: No such file or directory\n";

// Sans dossier donnee/, les deux chargements échouent et la séance se déroule sur des
// tables vides ; une séance qui n'enregistre rien ne crée rien.
TEST(Fichiers, SansDossierDeDonnees)
{
    Scenario scenario;
    scenario.entree = "2\n5\n";
    scenario.sansDossier = true;
    Resultat r = executer(scenario);
    EXPECT_EQ(r.erreurs, SANS_DOSSIER);
    EXPECT_EQ(r.sortie,
              debut(2) + NUMERO + "Client non trouvé. Impossible d'utiliser l'application.\n");
    EXPECT_TRUE(r.fichiers.empty());
    EXPECT_EQ(r.statut, 0);
}

// La première sauvegarde crée donnee/ : rien de ce qui a été saisi n'est perdu.
TEST(Fichiers, LaPremiereSauvegardeCreeLeDossier)
{
    Scenario scenario;
    scenario.entree = "1\n5\n7\n1\n2\n3\n8\n12\n9\n";
    scenario.sansDossier = true;
    Resultat r = executer(scenario);
    EXPECT_EQ(r.erreurs, SANS_DOSSIER);
    EXPECT_TRUE(r.sortie.ends_with("Sauvegarde des articles effectuée.\n"
                                   "Sauvegarde des clients effectuée.\nAu revoir !\n"));
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", "\t 7\t  1.00\t 2.00\t 3.00\n"},
                                    {"client.txt", registre({{12, 0.00}})}}));
    EXPECT_EQ(r.statut, 0);
}

const std::string ECHEC_CLIENTS = "fopen: File too large\n";
const std::string SEANCE_RESP = "1\n9\n";
const std::string SEANCE_CLIENT = "2\n1\n0\n5\n5\n9\n0\n";

// Un fichier lu en partie : un enregistrement, puis 2 000 octets illisibles à garder en .bak.
const std::string AVEC_RESTE_ARTICLES = catalogue({{1, 1, 1, 1}}) + std::string(2000, 'y');
const std::string AVEC_RESTE_CLIENTS = registre({{1, 1}}) + std::string(2000, 'y');

struct CasEchec {
    const char* nom;
    std::string entree;
    std::string articles;
    std::string clients;
    long octets; // taille maximale d'un fichier écrit
    std::string sortie;
};

void PrintTo(const CasEchec& cas, std::ostream* os)
{
    *os << cas.nom;
}

class SauvegardeImpossible : public testing::TestWithParam<CasEchec> {};

// Chaque écriture ratée laisse l'ancien fichier tel quel, sans temporaire ni copie, et son
// rapport, dans une capture commune, vient après tout ce qui a été affiché avant lui.
TEST_P(SauvegardeImpossible, LAncienFichierResteIntact)
{
    const CasEchec& cas = GetParam();
    Scenario scenario;
    scenario.entree = cas.entree;
    scenario.articles = cas.articles;
    scenario.clients = cas.clients;
    scenario.limiteFichier = cas.octets;
    scenario.fusionner = true;
    Resultat r = executer(scenario);
    EXPECT_EQ(r.sortie, cas.sortie);
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", cas.articles}, {"client.txt", cas.clients}}));
    EXPECT_EQ(r.statut, 1);
}

// Les lignes courtes tiennent dans le tampon d'écriture : rien ne s'écrit avant la fin. Les
// longues (plus de 4 Kio en tout) le débordent : l'écriture échoue en route. Un reste
// illisible oblige à une copie .bak, plus grande que la limite.
INSTANTIATE_TEST_SUITE_P(
    Table, SauvegardeImpossible,
    testing::Values(
        CasEchec{"CatalogueRienNeSEcrit", SEANCE_RESP, numerotees(1, 60, "", " 1 1 1\n"), "", 0,
                 debut(1) + menuResp() + ECHEC_ARTICLES + AU_REVOIR},
        CasEchec{"CatalogueCoupeEnRoute", SEANCE_RESP,
                 numerotees(1, CAPACITE_TABLE, "", " 12345678 12345678 12345678\n"), "", 1000,
                 debut(1) + menuResp() + ECHEC_ARTICLES + AU_REVOIR},
        CasEchec{"CatalogueSansCopiePossible", SEANCE_RESP, AVEC_RESTE_ARTICLES, "", 1000,
                 debut(1) + illisible("articles.txt", 2) + menuResp() + ECHEC_ARTICLES + AU_REVOIR},
        CasEchec{"RegistreRienNeSEcrit", SEANCE_CLIENT, "", numerotees(1, 60, "", " 1 0\n"), 0,
                 debut(2) + NUMERO + LIMITES + menuClient() + QUESTION_CAISSE + ECHEC_CLIENTS +
                     AU_REVOIR},
        CasEchec{"RegistreCoupeEnRoute", SEANCE_CLIENT, "",
                 numerotees(1, CAPACITE_TABLE, "", " 1e30 0\n"), 1000,
                 debut(2) + NUMERO + LIMITES + menuClient() + QUESTION_CAISSE + ECHEC_CLIENTS +
                     AU_REVOIR},
        CasEchec{"RegistreSansCopiePossible", SEANCE_CLIENT, "", AVEC_RESTE_CLIENTS, 1000,
                 debut(2) + illisible("client.txt", 2) + NUMERO + LIMITES + menuClient() +
                     QUESTION_CAISSE + ECHEC_CLIENTS + AU_REVOIR}),
    [](const auto& info) { return std::string(info.param.nom); });

// Le rapport donne la raison de la sauvegarde, même quand la sortie standard échoue aussi :
// « Sauvegarde des articles effectuée. », encore en tampon (un catalogue vide s'écrit sous
// la limite de taille), échoue en étant vidée juste avant le rapport du registre.
TEST(Fichiers, LaRaisonDeLEchecSurvitAUneSortieQuiEchoue)
{
    Scenario scenario;
    scenario.entree = "1\n8\n2\n9\n";
    scenario.articles = "";
    scenario.clients = registre({{1, 1}});
    scenario.limiteFichier = 0;
    scenario.sortie = Sortie::Pleine;
    Resultat r = executer(scenario);
    EXPECT_EQ(r.erreurs, nonEnregistre("Inscription du client 2", "client.txt", "File too large") +
                             ECHEC_CLIENTS + "magasin : erreur d'écriture : disque plein\n");
    EXPECT_EQ(r.fichiers.at("client.txt"), registre({{1, 1}}));
    EXPECT_EQ(r.statut, 1);
}

// Le passage en caisse, lu en une seule capture : la déduction se fait sur le registre relu
// avec les crédits de la séance ; elle n'est confirmée que si le registre qui la porte est
// enregistré ; ses lignes viennent dans l'ordre (la confirmation, la copie .bak, « Au
// revoir ! »).
struct CasCaisse {
    const char* nom;
    std::string clients;
    long octets; // taille maximale d'un fichier écrit ; -1 : pas de limite
    std::string fin;
    std::string fichier;
    int statut;
};

void PrintTo(const CasCaisse& cas, std::ostream* os)
{
    *os << cas.nom;
}

class CaisseEnregistree : public testing::TestWithParam<CasCaisse> {};

TEST_P(CaisseEnregistree, ConfirmeCeQuiEstEnregistreDansLOrdre)
{
    const CasCaisse& cas = GetParam();
    Resultat r = executer({.entree = "2\n1\n0\n100\n100\n2\n10\n1\n9\n1\n1\n",
                           .articles = catalogue({{10, 1, 1, 10}}),
                           .clients = cas.clients,
                           .limiteFichier = cas.octets,
                           .fusionner = true});
    EXPECT_TRUE(r.sortie.ends_with(cas.fin)) << r.sortie;
    EXPECT_EQ(r.fichiers.at("client.txt"), cas.fichier);
    EXPECT_EQ(r.statut, cas.statut);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaisseEnregistree,
    testing::Values(CasCaisse{"AvecLesCreditsDeLaSeance", "1 0 0\n", -1,
                              MONTANT + DEDUIT + AU_REVOIR, registre({{1, 0.00}}), 0},
                    CasCaisse{
                        "RegistreNonEnregistre", "1 5 0\n", 0,
                        MONTANT + ECHEC_CLIENTS +
                            commandeNonEnregistree("File too large",
                                                   "1 1 10.00 1.00 1.00 10 1 1.00 1.00 10.00") +
                            AU_REVOIR,
                        "1 5 0\n", 1},
                    CasCaisse{"CopieBakApresLaConfirmation", "1 5 0\nx\n", -1,
                              MONTANT + DEDUIT +
                                  "Ancien contenu de donnee/client.txt conservé dans "
                                  "donnee/client.txt.bak\n" +
                                  AU_REVOIR,
                              registre({{1, 5.00}}), 0}),
    [](const auto& info) { return std::string(info.param.nom); });

// Le compte rendu du registre, en fin de séance, ne dit que ce que sa sauvegarde a
// rencontré : jamais la copie .bak ni l'avertissement du catalogue une seconde fois, que le
// catalogue lu en partie ait été changé (copie faite au premier changement) ou non (copie
// faite en quittant).
TEST(Fichiers, LeRapportDuRegistreNeRepetePasCeluiDuCatalogue)
{
    for (const char* entree : {"1\n5\n2\n1\n1\n1\n8\n5\n9\n", "1\n8\n5\n9\n"}) {
        Resultat r = executer({.entree = entree, .articles = brut("1 1 1 1\nx\n"), .clients = ""});
        EXPECT_EQ(r.erreurs, illisible("articles.txt", 2) + copieBak("articles.txt")) << entree;
        EXPECT_TRUE(r.sortie.ends_with(FIN_RESP_INSCRITS));
        EXPECT_EQ(r.fichiers.at("client.txt"), registre({{5, 0}}));
        EXPECT_EQ(r.statut, 0);
    }
}

} // namespace
