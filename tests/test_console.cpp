// Choix de l'interface, règles de lecture vues à travers lui, fin de l'entrée, ordre des flux.
#include "harnais.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Ends without a newline, so when the choice is refused the repeated prompt follows on the same
// line.
const std::string ERREUR = "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ";

struct CasChoix {
    const char* entree;
    int refus; // nombre de réponses refusées avant la fin de l'entrée
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to name the failing
// case. PrintToString quotes and escapes the input, so "\n\n  \n" stays readable in a report
// instead of breaking it into blank lines.
void PrintTo(const CasChoix& cas, std::ostream* os)
{
    *os << testing::PrintToString(cas.entree);
}

class ChoixRefuse : public testing::TestWithParam<CasChoix> {};

// Chaque refus affiche l'erreur puis l'invite à nouveau ; la fin de l'entrée termine
// la séance sans interface, avec le statut 0 et sans toucher aux fichiers.
TEST_P(ChoixRefuse, ErreurPuisInviteJusquALaFinDeLEntree)
{
    // Each file holds one record, so a session that wrongly started and saved an empty list would
    // show in the comparison of the files below.
    Resultat r = executer({.entree = GetParam().entree,
                           .articles = catalogue({{1, 1, 1, 1}}),
                           .clients = registre({{1, 1, 1}})});
    // The prompt is shown once even with no input at all. For "0\n-1\n", two refusals, the
    // expected text is therefore the header, then three prompts with an error before the second
    // and the third.
    std::string attendu = ENTETE_CHOIX + CHOIX_INTERFACE;
    for (int i = 0; i < GetParam().refus; ++i) {
        attendu += ERREUR + CHOIX_INTERFACE;
    }
    EXPECT_EQ(r.sortie, attendu);
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(r.statut, 0);
    // The whole map is compared, so an extra file such as a .bak copy fails the test just as a
    // changed one does.
    EXPECT_EQ(r.fichiers,
              (std::map<std::string, std::string>{{"articles.txt", catalogue({{1, 1, 1, 1}})},
                                                  {"client.txt", registre({{1, 1, 1}})}}));
}

// Blank lines are skipped without counting as refusals. A refusal drops the rest of its line: "3
// 1" is refused once and its 1 never opens an interface, and "12abc" costs one refusal, not a
// second for the letters. A number too large for a 32-bit int is refused like a word, and "abc"
// with no final newline is still judged before the end of input is seen.
INSTANTIATE_TEST_SUITE_P(Table, ChoixRefuse,
                         testing::Values(CasChoix{"", 0}, CasChoix{"\n\n  \n", 0},
                                         CasChoix{"3\n", 1}, CasChoix{"0\n-1\n", 2},
                                         CasChoix{"abc def 1\n", 1}, CasChoix{"abc", 1},
                                         CasChoix{"99999999999\n", 1}, CasChoix{"nan\n", 1},
                                         CasChoix{"3 1\n", 1}, CasChoix{"-\n+\n", 2},
                                         CasChoix{"12abc\n", 1}));

TEST(Choix, UnRefusPuisUnChoixValide)
{
    // Input ends right after the valid choice, so the client number prompt is the last thing
    // printed and the status is still 0. The empty strings stand for files that exist but hold
    // nothing; a field left out of the scenario creates no file.
    Resultat r = executer({.entree = "7\n2\n", .articles = "", .clients = ""});
    EXPECT_EQ(r.sortie, ENTETE_CHOIX + CHOIX_INTERFACE + ERREUR + CHOIX_INTERFACE +
                            "Vous avez choisi l'interface client.\n" + NUMERO);
    EXPECT_EQ(r.statut, 0);
}

// « 2.5 » choisit 2 et laisse « .5 », que la lecture suivante refuse.
TEST(Choix, LeResteDeLaLigneVaALaLectureSuivante)
{
    Resultat r = executer({.entree = "2.5\n", .articles = "", .clients = ""});
    // Unlike the interface choice, a refused client number is not followed by the prompt again:
    // the error message is the last text before the end of input.
    EXPECT_EQ(r.sortie,
              debut(2) + NUMERO + "ERREUR : Veuillez entrer un numéro de client valide : ");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.fichiers,
              (std::map<std::string, std::string>{{"articles.txt", ""}, {"client.txt", ""}}));
}

// « 1 5 » choisit le responsable, et 5 répond au menu.
TEST(Choix, DeuxNombresSurUneLigne)
{
    // Input runs out at the reference question, in the middle of adding an article. The session
    // must then close with the same final text as after choosing 9 in the menu.
    Resultat r = executer({.entree = "1 5\n", .articles = "", .clients = ""});
    EXPECT_EQ(r.sortie, debut(1) + menuResp() + QUESTION_REF_AJOUT + FIN_RESP);
    EXPECT_EQ(r.statut, 0);
}

// La sortie standard est vidée avant chaque écriture sur la sortie d'erreur.
TEST(Flux, LOrdreDuDialogueEstGardeDansUneCaptureCommune)
{
    Scenario scenario;
    scenario.entree = "1\n9\n";
    // Without the folder both data files fail to open, which gives the test messages on the error
    // stream to place among the normal output.
    scenario.sansDossier = true;
    // Both streams go into one capture, read back through r.sortie. Standard output is fully
    // buffered when it is not a terminal, while the error stream is not, so without a flush before
    // each error the two fopen lines would come out ahead of the text printed earlier.
    scenario.fusionner = true;
    Resultat r = executer(scenario);
    EXPECT_EQ(r.sortie, "Pas de dossier donnee/ ici : il sera créé à la première sauvegarde.\n" +
                            debut(1) +
                            "fopen: No such file or directory\n"
                            "fopen: No such file or directory\n" +
                            menuResp() + FIN_RESP);
    EXPECT_EQ(r.statut, 0);
    // Quitting with 9 saves even an empty catalogue, which creates the folder and articles.txt.
    // The manager's session leaves no client.txt here, since the list of clients was not touched.
    EXPECT_EQ(r.fichiers, (std::map<std::string, std::string>{{"articles.txt", ""}}));
}

} // namespace

namespace {

const std::string PLUS = "Saisissez « magasin --help » pour plus d'informations.\n";
// The version is joined by the concatenation of adjacent literals, so MAGASIN_VERSION must be
// defined as a quoted string; a bare number would not compile.
const std::string VERSION = "magasin " MAGASIN_VERSION "\n"
                            "Copyright (c) 2026 les auteurs de magasin.\n"
                            "Licence MIT : <https://opensource.org/licenses/MIT>.\n"
                            "Ce programme est fourni « tel quel », sans aucune garantie.\n";
// A marker that is never compared with real output: the table test sees it and checks only the
// first line of the help, which keeps the full text out of the table.
const std::string AIDE = "<aide>"; // l'aide entière, vérifiée à part

// The cases fill these fields by position. Standard output comes before the error stream, and
// since both are strings, swapping them would compile and only fail at run time.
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

// L'aide, la version et les erreurs répondent sans lancer de séance ni toucher à donnee/ ;
// une erreur tient en une ligne, suivie du renvoi à l'aide.
TEST_P(Options, RepondentSansLancerDeSeance)
{
    const CasOptions& cas = GetParam();
    // The input would carry a full manager's session through to its save. If an option were
    // ignored, the menu would appear in the output and the files could change, instead of the
    // program merely stopping for want of input.
    Resultat r = executer(
        {.entree = "1\n9\n", .articles = catalogue({{1, 1, 1, 1}}), .arguments = cas.arguments});
    if (cas.sortie == AIDE) {
        EXPECT_TRUE(r.sortie.starts_with("Utilisation : magasin [OPTION]...\n")) << r.sortie;
    } else {
        EXPECT_EQ(r.sortie, cas.sortie);
    }
    EXPECT_EQ(r.erreurs, cas.erreurs);
    EXPECT_EQ(r.statut, cas.statut);
    // No client file was given to the scenario, so the map must hold articles.txt alone: answering
    // an option must not create the missing one.
    EXPECT_EQ(r.fichiers,
              (std::map<std::string, std::string>{{"articles.txt", catalogue({{1, 1, 1, 1}})}}));
}

// Builds the two lines of a usage error: refus("option inconnue : -x") gives "magasin : option
// inconnue : -x", then the pointer to the help. Errors about the folder itself do not use it, as
// they are printed without that second line.
std::string refus(const std::string& raison)
{
    return "magasin : " + raison + "\n" + PLUS;
}

// Arguments are read from left to right and the first decisive one wins: "--help x" prints the
// help with status 0, while "x --help" is refused with status 2. Limits are inclusive, so 86400
// seconds passes and 86401 does not; the twenty-digit value exceeds 64 bits and must be refused,
// not wrapped. Conflicts between two options give the same message in either order. With
// --verifier one plain argument is accepted, so "a b" complains about b.
INSTANTIATE_TEST_SUITE_P(
    Table, Options,
    testing::Values(
        CasOptions{{"--help"}, AIDE, "", 0}, CasOptions{{"-h"}, AIDE, "", 0},
        CasOptions{{"--help", "x"}, AIDE, "", 0}, CasOptions{{"--version"}, VERSION, "", 0},
        CasOptions{{"-V"}, VERSION, "", 0}, CasOptions{{"--client", "-V"}, VERSION, "", 0},
        CasOptions{{"--bogus"}, "", refus("option inconnue : --bogus"), 2},
        // Qui commence seulement comme une option n'en est pas une.
        CasOptions{{"--commandes", "--journee"}, "", refus("option inconnue : --journee"), 2},
        CasOptions{{"--cagnottes=ajout"}, "", refus("option inconnue : --cagnottes=ajout"), 2},
        // Chaque option sans sa valeur dit ce qu'elle attend.
        CasOptions{
            {"--commandes", "--jour"}, "", refus("l'option --jour demande un jour AAAA-MM-JJ"), 2},
        CasOptions{{"--client", "--cagnotte"},
                   "",
                   refus("l'option --cagnotte demande une règle (ajout ou paiement)"),
                   2},
        CasOptions{{"-x"}, "", refus("option inconnue : -x"), 2},
        CasOptions{{"--help=1"}, "", refus("option inconnue : --help=1"), 2},
        CasOptions{{"x", "--help"}, "", refus("argument inattendu : x"), 2},
        CasOptions{{""}, "", refus("argument inattendu : "), 2},
        CasOptions{{"--", "x"}, "", refus("argument inattendu : x"), 2},
        CasOptions{{"-V", "x"}, VERSION, "", 0},
        CasOptions{
            {"--client", "--responsable"}, "", refus("--client et --responsable s'excluent"), 2},
        CasOptions{
            {"--borne", "--responsable"}, "", refus("--borne et --responsable s'excluent"), 2},
        CasOptions{
            {"--responsable", "--borne"}, "", refus("--borne et --responsable s'excluent"), 2},
        CasOptions{{"--borne", "--inactivite"},
                   "",
                   refus("l'option --inactivite demande un nombre de secondes"),
                   2},
        CasOptions{{"--borne", "--inactivite=dix"},
                   "",
                   refus("durée d'inactivité invalide : « dix » (de 0 à 86400 secondes)"),
                   2},
        CasOptions{{"--borne", "--inactivite=-1"},
                   "",
                   refus("durée d'inactivité invalide : « -1 » (de 0 à 86400 secondes)"),
                   2},
        CasOptions{{"--borne", "--inactivite", "86401"},
                   "",
                   refus("durée d'inactivité invalide : « 86401 » (de 0 à 86400 secondes)"),
                   2},
        CasOptions{{"--borne", "--inactivite=99999999999999999999"},
                   "",
                   refus("durée d'inactivité invalide : « 99999999999999999999 » (de 0 "
                         "à 86400 secondes)"),
                   2},
        CasOptions{{"--borne", "--inactivite=86400", "--version"}, VERSION, "", 0},
        CasOptions{{"--inactivite=5", "--client"},
                   "",
                   refus("l'option --inactivite ne sert qu'avec --borne"),
                   2},
        CasOptions{{"-C"}, "", refus("l'option -C demande un nom de dossier"), 2},
        CasOptions{{"--client", "--dossier"},
                   "",
                   refus("l'option --dossier demande un nom de dossier"),
                   2},
        // La tenue du journal : une action à la fois, chacune ses seules options.
        CasOptions{{"--verifier", "--cloturer"},
                   "",
                   refus("--commandes, --comptoir, --code, --verifier, --cloturer, --archiver et "
                         "--reprendre s'excluent"),
                   2},
        CasOptions{{"--archiver"}, "", refus("--archiver demande l'année : --annee=AAAA"), 2},
        CasOptions{{"--archiver", "--annee=27"},
                   "",
                   refus("année invalide : « 27 » (format attendu : AAAA)"),
                   2},
        CasOptions{{"--annee=2026"}, "", refus("l'option --annee ne sert qu'avec --archiver"), 2},
        CasOptions{{"--verifier", "--empreinte=abc"},
                   "",
                   refus("empreinte invalide : « abc » (64 chiffres hexadécimaux)"),
                   2},
        CasOptions{{"--cloturer", "--empreinte=" + std::string(64, 'a')},
                   "",
                   refus("l'option --empreinte ne sert qu'avec --verifier"),
                   2},
        CasOptions{{"--verifier", "a", "b"}, "", refus("argument inattendu : b"), 2},
        CasOptions{{"--cloturer", "--suivre"},
                   "",
                   refus("l'option --suivre ne sert qu'avec --commandes"),
                   2},
        CasOptions{{"--reprendre", "--jour=2026-12-24"},
                   "",
                   refus("l'option --jour ne sert qu'avec --commandes ou --cloturer"),
                   2},
        CasOptions{{"--cloturer", "--jour=2999-01-01"},
                   "",
                   refus("on ne clôt pas un jour à venir : le 2999-01-01 est après "
                         "aujourd'hui (" +
                         aujourdhui() + ")"),
                   2},
        CasOptions{{"--verifier", "--borne"},
                   "",
                   refus("--commandes, --comptoir, --code, --verifier, --cloturer, --archiver "
                         "et --reprendre ne se combinent pas avec --client, --responsable ni "
                         "--borne"),
                   2},
        CasOptions{{"-C", "absent"}, "", "magasin : dossier « absent » introuvable\n", 2},
        CasOptions{{"--dossier=donnee/articles.txt"},
                   "",
                   "magasin : dossier « donnee/articles.txt » inaccessible : Not a directory\n",
                   2}));

// L'aide dit tout ce qu'il faut pour commencer : options, nombres, fins de séance, statuts,
// et où en lire plus.
TEST(Options, LAideDitLEssentiel)
{
    Resultat r = executer({.arguments = {"--help"}});
    // The fragments are searched for separately, so the help can be reworded or reordered freely
    // as long as each remains. The spaces around 0, 1 and 2 tie the match to the list of statuses
    // rather than to a digit elsewhere in the text.
    for (const char* morceau :
         {"--client", "--responsable", "--borne", "--inactivite=N", "-C, --dossier=DOSSIER",
          "-h, --help", "-V, --version", "un point ou une virgule",
          "fopen: No such file or directory", "Ctrl-D", "Ctrl-C", "État de sortie :", "  0  ",
          "  1  ", "  2  ", "Voir magasin(1)"}) {
        EXPECT_NE(r.sortie.find(morceau), std::string::npos) << morceau;
    }
    EXPECT_TRUE(r.sortie.ends_with("Voir magasin(1) (man magasin) pour le détail.\n"));
}

// --client et --responsable ouvrent leur interface sans rien demander : à un kiosque, « 1 »
// n'est qu'un numéro de client, et le menu du responsable est hors d'atteinte.
TEST(Options, UneInterfaceOuverteToutDeSuite)
{
    // The same 1 would have opened the manager's interface had the choice been asked. Here it is
    // looked up in a register that holds only client 2, and the output begins at the number prompt
    // with no choice header before it.
    Resultat r = executer({.entree = "1\n",
                           .articles = "",
                           .clients = registre({{2, 0}}),
                           .arguments = {"--client"}});
    EXPECT_EQ(r.sortie, NUMERO + "Client non trouvé. Impossible d'utiliser l'application.\n");
    EXPECT_EQ(r.statut, 0);

    r = executer({.entree = "9\n", .articles = "", .clients = "", .arguments = {"--responsable"}});
    EXPECT_EQ(r.sortie, menuResp() + FIN_RESP);
    EXPECT_EQ(r.statut, 0);

    // Repeating the same interface option is accepted; only two different ones exclude each other.
    r = executer({.entree = "1\n",
                  .articles = "",
                  .clients = registre({{2, 0}}),
                  .arguments = {"--client", "--client"}});
    EXPECT_EQ(r.sortie, NUMERO + "Client non trouvé. Impossible d'utiliser l'application.\n");
    EXPECT_EQ(r.statut, 0);
}

// Une sortie qui ne peut pas s'écrire est dite sur la sortie d'erreur, avec le statut 1.
TEST(Options, UneSortieQuiNePeutPasSEcrireFinitEnEchec)
{
    const std::string plein = "magasin : erreur d'écriture : disque plein\n";
    for (const char* option : {"--help", "--version"}) {
        // Text this short may stay in the output buffer until it is flushed, so the failure may
        // only appear at that point and must still change the status.
        Resultat r = executer({.arguments = {option}, .sortie = Sortie::Pleine});
        EXPECT_EQ(r.erreurs, plein) << option;
        EXPECT_EQ(r.statut, 1) << option;
    }
    // Une séance dont l'entrée est vide et dont la sortie est perdue.
    Resultat r = executer({.entree = "", .articles = "", .clients = "", .sortie = Sortie::Pleine});
    EXPECT_EQ(r.erreurs, plein);
    EXPECT_EQ(r.statut, 1);
}

} // namespace

namespace {

// La virgule décimale à chaque sorte d'invite : au clavier, elle se lit comme un point.
struct CasVirgule {
    // Also becomes the suffix of the test's name, so it must be unique in the table and made only
    // of ASCII letters, digits or underscores.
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
    // The refusal messages share this word, as in "un choix valide" or "un numéro de client
    // valide", so one search covers the different prompts.
    EXPECT_EQ(r.sortie.find("valide"), std::string::npos) << r.sortie; // aucune saisie refusée
    // The subscript yields an empty string for a file that does not exist. The expected contents
    // here are not empty, so a missing file still fails.
    EXPECT_EQ(r.fichiers[cas.fichier], cas.contenu);
    EXPECT_EQ(r.statut, 0);
}

// In LimitesDeLaSession, 1 accepts a budget and 12,5, 100,5 and 50,25 set budget, volume and load;
// one article at 20 then exceeds the budget by 20 - 12.50 = 7.50. VolumeEtChargeRestants answers 0
// to the budget question, so the next two numbers are directly the volume and the load.
// MontantADeduire takes 2,5 from 12.50 and leaves 10.00. The final 0 in the other client cases
// declines the deduction.
INSTANTIATE_TEST_SUITE_P(
    Table, Virgule,
    testing::Values(
        CasVirgule{"AjoutDArticle", "1\n5\n7\n3,5\n,5\n2,25\n9\n", "", "", FIN_RESP, "articles.txt",
                   "\t 7\t  3.50\t 0.50\t 2.25\n"},
        CasVirgule{"ModificationDArticle", "1\n7\n7\n1,5\n2,5\n3,5\n9\n", catalogue({{7, 1, 1, 1}}),
                   "", FIN_RESP, "articles.txt", "\t 7\t  1.50\t 2.50\t 3.50\n"},
        CasVirgule{"LimitesDeLaSession", "2\n1\n1\n12,5\n100,5\n50,25\n2\n5\n1\n1\n9\n0\n",
                   catalogue({{5, 1, 1, 20}}), registre({{1, 0}}),
                   "Attention : dépassement du budget autorisé de 7.50 euros \n\n", "client.txt",
                   registre({{1, 0.00}})},
        CasVirgule{"VolumeEtChargeRestants", "2\n1\n0\n100,5\n50,25\n1\n9\n0\n", "",
                   registre({{1, 0}}),
                   "Volume restant : 100.50 litres\nCharge Actuelle: 0.00 kg\n"
                   "Charge restante: 50.25 kg\n",
                   "client.txt", registre({{1, 0.00}})},
        CasVirgule{"MontantADeduire", "2\n1\n0\n10\n10\n9\n1\n2,5\n", "", registre({{1, 12.5}}),
                   DEDUIT, "client.txt", registre({{1, 10.00}})}),
    [](const auto& info) { return std::string(info.param.nom); });

// À une invite d'entier, « 2,5 » lit 2 et laisse « ,5 » comme « .5 » serait laissé : la
// séance entière est la même.
TEST(Virgule, AUneInviteDEntierCommeUnPoint)
{
    // Each input puts the comma at a different whole-number prompt: the interface choice, the
    // manager's menu, the client number, then an article's reference and its quantity.
    for (const char* entree : {"1,5\n9\n", "1\n2,5\n7\n9\n", "2\n1,5\n1\n0\n5\n5\n9\n0\n",
                               "2\n1\n0\n5\n5\n2\n5,5\n1,5\n9\n0\n"}) {
        std::string point = entree;
        // The second run differs from the first by this character alone. The two outputs are
        // compared with each other, not with a fixed text, so the test holds even if the wording
        // of the prompts changes.
        std::replace(point.begin(), point.end(), ',', '.');
        Scenario scenario{.articles = catalogue({{5, 1, 1, 1}, {7, 1, 1, 1}}),
                          .clients = registre({{1, 0}})};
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
    // The reference 7 is read, then the weight stops at 1 and the comma is not a valid start for
    // the next number, so the very first record is unreadable. Accepting the comma here would
    // instead load an article weighing 1.5.
    Resultat r = executer({.entree = "1\n1\n9\n", .articles = "7 1,5 2 3\n", .clients = ""});
    EXPECT_EQ(r.erreurs, "Attention : donnee/articles.txt est illisible à partir de "
                         "l'enregistrement n° 1 ; la suite du fichier est ignorée.\n"
                         "Ancien contenu de donnee/articles.txt conservé dans "
                         "donnee/articles.txt.bak\n");
    // No record came before the unreadable one, so the save on leaving writes an empty catalogue.
    // The original bytes survive only in the .bak copy, which is why its content is checked
    // exactly.
    EXPECT_EQ(r.fichiers["articles.txt"], "");
    EXPECT_EQ(r.fichiers["articles.txt.bak"], "7 1,5 2 3\n");
}

} // namespace
