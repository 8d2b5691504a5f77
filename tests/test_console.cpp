// Choix de l'interface, règles de lecture vues à travers lui, fin de l'entrée, ordre des flux.
#include "harnais.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::string ENTETE = "Choix de l'interface: \n"
                           "1. Interface 'responsable': Pour les responsables\n"
                           "2. Interface 'Client'     : Pour les clients\n";
const std::string INVITE = "Vous choisissez l'interface n°: ";
const std::string ERREUR = "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ";

struct CasChoix {
    const char* entree;
    int refus; // nombre de réponses refusées avant la fin de l'entrée
};

void PrintTo(const CasChoix& cas, std::ostream* os)
{
    *os << testing::PrintToString(cas.entree);
}

class ChoixRefuse : public testing::TestWithParam<CasChoix> {};

// Chaque refus affiche l'erreur puis l'invite à nouveau ; la fin de l'entrée termine
// la séance sans interface, avec le statut 0 et sans toucher aux fichiers.
TEST_P(ChoixRefuse, ErreurPuisInviteJusquALaFinDeLEntree)
{
    Resultat r =
        executer({.entree = GetParam().entree, .articles = "1 1 1 1\n", .clients = "1 1 1\n"});
    std::string attendu = ENTETE + INVITE;
    for (int i = 0; i < GetParam().refus; ++i) {
        attendu += ERREUR + INVITE;
    }
    EXPECT_EQ(r.sortie, attendu);
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.fichiers, (std::map<std::string, std::string>{{"articles.txt", "1 1 1 1\n"},
                                                              {"client.txt", "1 1 1\n"}}));
}

INSTANTIATE_TEST_SUITE_P(Table, ChoixRefuse,
                         testing::Values(CasChoix{"", 0}, CasChoix{"\n\n  \n", 0},
                                         CasChoix{"3\n", 1}, CasChoix{"0\n-1\n", 2},
                                         CasChoix{"abc def 1\n", 1}, CasChoix{"abc", 1},
                                         CasChoix{"99999999999\n", 1}, CasChoix{"nan\n", 1},
                                         CasChoix{"3 1\n", 1}, CasChoix{"-\n+\n", 2},
                                         CasChoix{"12abc\n", 1}));

TEST(Choix, UnRefusPuisUnChoixValide)
{
    Resultat r = executer({.entree = "7\n2\n", .articles = "", .clients = ""});
    EXPECT_EQ(r.sortie, ENTETE + INVITE + ERREUR + INVITE +
                            "Vous avez choisi l'interface client.\n"
                            "Veuillez saisir votre numéro de client : ");
    EXPECT_EQ(r.statut, 0);
}

// « 2.5 » choisit 2 et laisse « .5 », que la lecture suivante refuse.
TEST(Choix, LeResteDeLaLigneVaALaLectureSuivante)
{
    Resultat r = executer({.entree = "2.5\n", .articles = "", .clients = ""});
    EXPECT_EQ(r.sortie, debut(2) + "Veuillez saisir votre numéro de client : "
                                   "ERREUR : Veuillez entrer un numéro de client valide : ");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.fichiers,
              (std::map<std::string, std::string>{{"articles.txt", ""}, {"client.txt", ""}}));
}

// « 1 5 » choisit le responsable, et 5 répond au menu.
TEST(Choix, DeuxNombresSurUneLigne)
{
    Resultat r = executer({.entree = "1 5\n", .articles = "", .clients = ""});
    EXPECT_EQ(r.sortie,
              debut(1) + menuResp() + "\t Entrez la ref du nouveau produit\n" + quitterResp());
    EXPECT_EQ(r.statut, 0);
}

// La sortie standard est vidée avant chaque écriture sur la sortie d'erreur.
TEST(Flux, LOrdreDuDialogueEstGardeDansUneCaptureCommune)
{
    Scenario scenario;
    scenario.entree = "1\n9\n";
    scenario.sansDossier = true;
    scenario.fusionner = true;
    Resultat r = executer(scenario);
    EXPECT_EQ(r.sortie, "Pas de dossier donnee/ ici : il sera créé à la première sauvegarde.\n" +
                            debut(1) +
                            "fopen: No such file or directory\n"
                            "fopen: No such file or directory\n" +
                            menuResp() + quitterResp());
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.fichiers, (std::map<std::string, std::string>{{"articles.txt", ""}}));
}

} // namespace

namespace {

const std::string USAGE =
    "Usage : magasin [--help | --version]\n"
    "Caisse en console d'un magasin dont les clients emportent leur commande.\n"
    "Sans argument, choisit l'interface (responsable ou client) et travaille\n"
    "sur donnee/articles.txt et donnee/client.txt du dossier courant.\n"
    "  --help     affiche cette aide et quitte\n"
    "  --version  affiche la version et quitte\n";

struct CasOptions {
    std::vector<std::string> arguments;
    std::string sortie;
    std::string erreurs;
    int statut;
};

void PrintTo(const CasOptions& cas, std::ostream* os)
{
    *os << testing::PrintToString(cas.arguments);
}

class Options : public testing::TestWithParam<CasOptions> {};

// Les deux options répondent sans toucher à donnee/ ; tout autre argument est refusé.
TEST_P(Options, RepondentSansLancerDeSeance)
{
    const CasOptions& cas = GetParam();
    Resultat r =
        executer({.entree = "1\n9\n", .articles = "1 1 1 1\n", .arguments = cas.arguments});
    EXPECT_EQ(r.sortie, cas.sortie);
    EXPECT_EQ(r.erreurs, cas.erreurs);
    EXPECT_EQ(r.statut, cas.statut);
    EXPECT_EQ(r.fichiers, (std::map<std::string, std::string>{{"articles.txt", "1 1 1 1\n"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Options,
    testing::Values(CasOptions{{"--help"}, USAGE, "", 0},
                    CasOptions{{"--version"}, "magasin " MAGASIN_VERSION "\n", "", 0},
                    CasOptions{{"-h"}, "", "magasin : argument inconnu : -h\n" + USAGE, 2},
                    CasOptions{{"--help", "x"}, "", "magasin : argument inconnu : x\n" + USAGE, 2},
                    CasOptions{{""}, "", "magasin : argument inconnu : \n" + USAGE, 2}));

TEST(Options, UneSortieQuiNePeutPasSEcrireFinitEnEchec)
{
    for (const char* option : {"--help", "--version"}) {
        Resultat r = executer({.arguments = {option}, .sortie = Sortie::Pleine});
        EXPECT_EQ(r.statut, 1) << option;
    }
    // Une séance dont l'entrée est vide et dont la sortie est perdue.
    Resultat r = executer({.entree = "", .articles = "", .clients = "", .sortie = Sortie::Pleine});
    EXPECT_EQ(r.statut, 1);
}

} // namespace

namespace {

// La virgule décimale à chaque sorte d'invite : au clavier, elle se lit comme un point.
struct CasVirgule {
    const char* nom;
    std::string entree;
    std::string articles;
    std::string clients;
    std::string vu;      // ce que la sortie doit contenir
    const char* fichier; // le fichier de donnee/ à vérifier
    std::string contenu; // son contenu attendu
};

void PrintTo(const CasVirgule& cas, std::ostream* os)
{
    *os << cas.nom;
}

class Virgule : public testing::TestWithParam<CasVirgule> {};

TEST_P(Virgule, SeLitCommeUnPointAuClavier)
{
    const CasVirgule& cas = GetParam();
    Resultat r = executer({.entree = cas.entree, .articles = cas.articles, .clients = cas.clients});
    EXPECT_NE(r.sortie.find(cas.vu), std::string::npos) << r.sortie;
    EXPECT_EQ(r.sortie.find("valide"), std::string::npos) << r.sortie; // aucune saisie refusée
    EXPECT_EQ(r.fichiers[cas.fichier], cas.contenu);
    EXPECT_EQ(r.statut, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Virgule,
    testing::Values(
        CasVirgule{"AjoutDArticle", "1\n5\n7\n3,5\n,5\n2,25\n9\n", "", "", quitterResp(),
                   "articles.txt", "\t 7\t  3.50\t 0.50\t 2.25\n"},
        CasVirgule{"ModificationDArticle", "1\n7\n7\n1,5\n2,5\n3,5\n9\n", "7 1 1 1\n", "",
                   quitterResp(), "articles.txt", "\t 7\t  1.50\t 2.50\t 3.50\n"},
        CasVirgule{"LimitesDeLaSession", "2\n1\n1\n12,5\n100,5\n50,25\n2\n5\n1\n1\n9\n0\n",
                   "5 1 1 20\n", "1 0 0\n",
                   "Attention : dépassement du budget autorisé de 7.50 euros \n\n", "client.txt",
                   "1 0.00 0\n"},
        CasVirgule{"VolumeEtChargeRestants", "2\n1\n0\n100,5\n50,25\n1\n9\n0\n", "", "1 0 0\n",
                   "Volume restant : 100.50 litres\nCharge Actuelle: 0.00 kg\n"
                   "Charge restante: 50.25 kg\n",
                   "client.txt", "1 0.00 0\n"},
        CasVirgule{"MontantADeduire", "2\n1\n0\n10\n10\n9\n1\n2,5\n", "", "1 12.5 0\n",
                   "Le montant a été déduit de votre cagnotte.\n", "client.txt", "1 10.00 0\n"}),
    [](const auto& info) { return std::string(info.param.nom); });

// À une invite d'entier, « 2,5 » lit 2 et laisse « ,5 » comme « .5 » serait laissé : la
// séance entière est la même.
TEST(Virgule, AUneInviteDEntierCommeUnPoint)
{
    for (const char* entree : {"1,5\n9\n", "1\n2,5\n7\n9\n", "2\n1,5\n1\n0\n5\n5\n9\n0\n",
                               "2\n1\n0\n5\n5\n2\n5,5\n1,5\n9\n0\n"}) {
        std::string point = entree;
        std::replace(point.begin(), point.end(), ',', '.');
        Scenario scenario{.articles = "5 1 1 1\n7 1 1 1\n", .clients = "1 0 0\n"};
        scenario.entree = entree;
        Resultat avecVirgule = executer(scenario);
        scenario.entree = point;
        Resultat avecPoint = executer(scenario);
        EXPECT_EQ(avecVirgule.sortie, avecPoint.sortie) << entree;
        EXPECT_EQ(avecVirgule.fichiers, avecPoint.fichiers) << entree;
    }
}

// Dans un fichier de données, la virgule arrête toujours la lecture.
TEST(Virgule, ArreteLaLectureDUnFichier)
{
    Resultat r = executer({.entree = "1\n1\n9\n", .articles = "7 1,5 2 3\n", .clients = ""});
    EXPECT_EQ(r.erreurs, "Attention : donnee/articles.txt est illisible à partir de "
                         "l'enregistrement n° 1 ; la suite du fichier est ignorée.\n"
                         "Ancien contenu de donnee/articles.txt conservé dans "
                         "donnee/articles.txt.bak\n");
    EXPECT_EQ(r.fichiers["articles.txt"], "");
    EXPECT_EQ(r.fichiers["articles.txt.bak"], "7 1,5 2 3\n");
}

} // namespace
