// Fichiers de données : formats, chargements interrompus, sauvegardes qui échouent.
#include "processus.hpp"
#include "store/changements.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Chaque test travaille dans un dossier neuf, avec son propre donnee/.
class Stockage : public testing::Test {
  protected:
    void SetUp() override
    {
        char modele[] = "/tmp/magasin-stockage-XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        dossier = modele;
        ancien = fs::current_path();
        fs::current_path(dossier);
        fs::create_directory("donnee");
    }
    void TearDown() override
    {
        fs::current_path(ancien);
        fs::remove_all(dossier);
    }

    static void ecrire(const char* chemin, const std::string& contenu)
    {
        std::ofstream(chemin, std::ios::binary) << contenu;
    }
    static std::string lire(const char* chemin)
    {
        std::ifstream flux(chemin, std::ios::binary);
        std::ostringstream tout;
        tout << flux.rdbuf();
        return tout.str();
    }
    static std::vector<std::string> contenuDonnee() { return listerDossier("donnee"); }

    int chargerArticles()
    {
        return chargementArticles(a.ref, a.poids, a.volume, a.prix, CAPACITE_TABLE);
    }
    // Une sauvegarde entière, sans modification notée : le fichier tel qu'il est, ou la
    // table a s'il n'existe pas. Le compte rendu part sur la sortie d'erreur.
    Enregistrement sauverArticles()
    {
        Enregistrement issue =
            sauvegardArticles(a.ref, a.poids, a.volume, a.prix, a.nb, Changements{}, bilan);
        rapporterFusion(bilan.catalogue);
        rapporterEcriture(bilan.catalogue);
        return issue;
    }
    int chargerClients()
    {
        return charger_clients(c.numClient, c.cagnotte, c.etat, CAPACITE_TABLE);
    }
    // Les lignes de c au-delà de nbCharges sont inscrites dans le registre relu.
    Enregistrement sauverClients(int nbCharges = 0)
    {
        auto n = static_cast<std::size_t>(std::clamp(nbCharges, 0, c.nb));
        auto reste = std::span<const int>(c.numClient).subspan(n);
        Enregistrement issue =
            sauvegarde_clients(reste, std::span<const float>(c.cagnotte).subspan(n),
                               std::span<const int>(c.etat).subspan(n), c.nb - nbCharges, bilan);
        rapporterFusion(bilan.registre);
        rapporterEcriture(bilan.registre);
        return issue;
    }

    fs::path dossier;
    fs::path ancien;
    TableArticles a;
    TableClients c;
    Bilan bilan;
};

TEST_F(Stockage, ArticlesEcritsAuFormatDuFichierEtRelusADeuxDecimales)
{
    a.ref[0] = 5;
    a.poids[0] = 1.006F;
    a.volume[0] = 2.0F;
    a.prix[0] = 3.5F;
    a.ref[1] = -3;
    a.poids[1] = 0.0F;
    a.volume[1] = 1234.567F;
    a.prix[1] = 0.007F;
    a.nb = 2;
    ASSERT_EQ(sauverArticles(), Enregistrement::Fait);
    EXPECT_EQ(lire(CHEMIN_ARTICLES),
              "\t 5\t  1.01\t 2.00\t 3.50\n\t -3\t  0.00\t 1234.57\t 0.01\n");
    a = TableArticles{};
    ASSERT_EQ(chargerArticles(), 2);
    EXPECT_EQ(a.ref[0], 5);
    EXPECT_EQ(a.poids[0], 1.01F);
    EXPECT_EQ(a.ref[1], -3);
    EXPECT_EQ(a.volume[1], 1234.57F);
    EXPECT_EQ(contenuDonnee(), (std::vector<std::string>{"articles.txt"}));
}

TEST_F(Stockage, ClientsEcritsAuFormatDuFichier)
{
    c.numClient = {12, 40, 7};
    c.cagnotte = {2.675F, 7.255F, 0.0F};
    c.etat = {0, 1, 2};
    c.nb = 3;
    ASSERT_EQ(sauverClients(), Enregistrement::Fait);
    EXPECT_EQ(lire(CHEMIN_CLIENTS), registre({{12, 2.67}, {40, 7.26, 1}, {7, 0.00, 2}}));
    c = TableClients{};
    ASSERT_EQ(chargerClients(), 3);
    EXPECT_EQ(c.etat[2], 2);
    EXPECT_EQ(c.cagnotte[1], 7.26F);
}

TEST_F(Stockage, LesSautsDeLigneNeComptentPasALaLecture)
{
    ecrire(CHEMIN_ARTICLES, "7 1.5 2 3 8 0.25 1 4");
    ASSERT_EQ(chargerArticles(), 2);
    EXPECT_EQ(a.ref[1], 8);
    EXPECT_EQ(a.poids[1], 0.25F);
    ecrire(CHEMIN_CLIENTS, "12\n3.5\n0 40 0\n1\n");
    ASSERT_EQ(chargerClients(), 2);
    EXPECT_EQ(c.numClient[1], 40);
    EXPECT_EQ(c.etat[1], 1);
}

// Un fichier aux fins de ligne CRLF se lit comme le même fichier en LF : tout est chargé,
// rien n'est signalé ni gardé en .bak.
TEST_F(Stockage, FinsDeLigneCrlfCommeLf)
{
    ecrire(CHEMIN_ARTICLES, brut("7 1.5 2 3\r\n8 0.25 1 4\r\n"));
    ecrire(CHEMIN_CLIENTS, brut("12 3.5 0\r\n40 0 1\r\n"));
    CaptureErreurs capture;
    a.nb = chargerArticles();
    c.nb = chargerClients();
    ASSERT_EQ(sauverArticles(), Enregistrement::Fait);
    ASSERT_EQ(sauverClients(c.nb), Enregistrement::Fait);
    EXPECT_EQ(capture.texte(), "");
    EXPECT_EQ(lire(CHEMIN_ARTICLES), "\t 7\t  1.50\t 2.00\t 3.00\n\t 8\t  0.25\t 1.00\t 4.00\n");
    EXPECT_EQ(lire(CHEMIN_CLIENTS), registre({{12, 3.50}, {40, 0.00, 1}}));
    EXPECT_EQ(contenuDonnee(), (std::vector<std::string>{"articles.txt", "client.txt"}));
}

TEST_F(Stockage, ZeroArticleSeChargeEtSeSauvegardeVide)
{
    ecrire(CHEMIN_ARTICLES, " \n\n");
    CaptureErreurs capture;
    ASSERT_EQ(chargerArticles(), 0);
    a.nb = 0;
    ASSERT_EQ(sauverArticles(), Enregistrement::Fait);
    EXPECT_EQ(capture.texte(), "");
    EXPECT_EQ(lire(CHEMIN_ARTICLES), "");
}

TEST_F(Stockage, FichierAbsent)
{
    CaptureErreurs capture;
    EXPECT_EQ(chargerArticles(), -1);
    EXPECT_EQ(chargerClients(), -1);
    EXPECT_EQ(capture.texte(),
              "fopen: No such file or directory\nfopen: No such file or directory\n");
}

struct CasChargement {
    std::string contenu;
    int attendus;
    const char* erreurs; // %s : le chemin du fichier
};

void PrintTo(const CasChargement& cas, std::ostream* os)
{
    *os << testing::PrintToString(cas.contenu);
}

class ChargementInterrompu : public Stockage, public testing::WithParamInterface<CasChargement> {};

// Un fichier lu en partie est conservé en .bak à la sauvegarde suivante, une seule fois.
TEST_P(ChargementInterrompu, AvertitPuisConserveLAncienFichier)
{
    const CasChargement& cas = GetParam();
    std::string contenu = cas.contenu;
    if (contenu.starts_with("<100>")) {
        contenu = numerotees(1, CAPACITE_TABLE, "", " 1 2 3\n") + contenu.substr(5);
    }
    ecrire(CHEMIN_ARTICLES, contenu);
    CaptureErreurs capture;
    int lus = chargerArticles();
    std::string erreurs = capture.texte();
    EXPECT_EQ(lus, cas.attendus);
    char attendu[256];
    std::snprintf(attendu, sizeof attendu, cas.erreurs, lus + 1);
    EXPECT_EQ(erreurs, attendu);

    a.nb = lus;
    capture.reprendre();
    ASSERT_EQ(sauverArticles(), Enregistrement::Fait);
    EXPECT_EQ(capture.texte(),
              "Ancien contenu de donnee/articles.txt conservé dans donnee/articles.txt.bak\n");
    EXPECT_EQ(lire("donnee/articles.txt.bak"), contenu);
    EXPECT_EQ(contenuDonnee(), (std::vector<std::string>{"articles.txt", "articles.txt.bak"}));

    // La sauvegarde suivante n'a plus rien à conserver.
    ecrire("donnee/articles.txt.bak", "ancienne copie");
    capture.reprendre();
    ASSERT_EQ(sauverArticles(), Enregistrement::Fait);
    EXPECT_EQ(capture.texte(), "");
    EXPECT_EQ(lire("donnee/articles.txt.bak"), "ancienne copie");
}

constexpr const char* ILLISIBLE = "Attention : donnee/articles.txt est illisible à partir de "
                                  "l'enregistrement n° %d ; la suite du fichier est ignorée.\n";

INSTANTIATE_TEST_SUITE_P(Table, ChargementInterrompu,
                         testing::Values(CasChargement{brut("1 2 3 4\n5 x 6 7\n8 1 1 1\n"), 1,
                                                       ILLISIBLE},
                                         CasChargement{brut("abc"), 0, ILLISIBLE},
                                         CasChargement{brut("1 2 3"), 0, ILLISIBLE},
                                         CasChargement{brut("1 2 3 4 5"), 1, ILLISIBLE},
                                         CasChargement{brut("3000000000 1 1 1\n"), 0, ILLISIBLE},
                                         CasChargement{"<100>101 1 1 1\n", 100, "Tableau plein"},
                                         CasChargement{"<100>101 1 1\n", 100, ILLISIBLE}));

// L'infini, l'indéterminé et un réel trop grand sont des nombres dans un fichier, comme
// pour %f : rien n'est perdu, et ils sont réécrits comme %.2f les écrit.
TEST_F(Stockage, InfiniEtIndetermineSontDesNombres)
{
    ecrire(CHEMIN_CLIENTS, "1 inf 0\n2 nan 0\n3 1e999 0\n4 -nan 1\n5 -INF 0\n");
    ecrire(CHEMIN_ARTICLES, "7 inf nan 1e39\n8 1 1 1\n");
    CaptureErreurs capture;
    c.nb = chargerClients();
    a.nb = chargerArticles();
    ASSERT_EQ(c.nb, 5);
    ASSERT_EQ(a.nb, 2);
    ASSERT_EQ(sauverClients(c.nb), Enregistrement::Fait);
    ASSERT_EQ(sauverArticles(), Enregistrement::Fait);
    EXPECT_EQ(capture.texte(), "");
    EXPECT_EQ(lire(CHEMIN_CLIENTS), "1 inf 0\n2 nan 0\n3 inf 0\n4 -nan 1\n5 -inf 0\n");
    EXPECT_EQ(lire(CHEMIN_ARTICLES), "\t 7\t  inf\t nan\t inf\n\t 8\t  1.00\t 1.00\t 1.00\n");
    EXPECT_EQ(contenuDonnee(), (std::vector<std::string>{"articles.txt", "client.txt"}));
}

TEST_F(Stockage, CentEnregistrementsSeChargentSansMessageNiCopie)
{
    ecrire(CHEMIN_ARTICLES, numerotees(1, CAPACITE_TABLE, "", " 1 2 3\n") + "\n  \n");
    CaptureErreurs capture;
    a.nb = chargerArticles();
    EXPECT_EQ(a.nb, 100);
    EXPECT_EQ(a.ref[99], 100);
    ASSERT_EQ(sauverArticles(), Enregistrement::Fait);
    EXPECT_EQ(capture.texte(), "");
    EXPECT_EQ(contenuDonnee(), (std::vector<std::string>{"articles.txt"}));
}

TEST_F(Stockage, RegistreInterrompuConserveEnBak)
{
    ecrire(CHEMIN_CLIENTS, brut("12 3.5 0\n40 0 1\n41 zz\n"));
    CaptureErreurs capture;
    c.nb = chargerClients();
    EXPECT_EQ(c.nb, 2);
    ASSERT_EQ(sauverClients(c.nb), Enregistrement::Fait);
    EXPECT_EQ(capture.texte(),
              "Attention : donnee/client.txt est illisible à partir de l'enregistrement n° 3 ; "
              "la suite du fichier est ignorée.\n"
              "Ancien contenu de donnee/client.txt conservé dans donnee/client.txt.bak\n");
    EXPECT_EQ(lire("donnee/client.txt.bak"), brut("12 3.5 0\n40 0 1\n41 zz\n"));
    EXPECT_EQ(lire(CHEMIN_CLIENTS), registre({{12, 3.50}, {40, 0.00, 1}}));
}

// Une copie .bak impossible (un dossier à sa place) fait échouer la sauvegarde : l'ancien
// fichier reste tel quel, « conservé » n'est pas annoncé, et rien ne traîne dans donnee/.
TEST_F(Stockage, CopieImpossibleLaisseLAncienFichier)
{
    ecrire(CHEMIN_ARTICLES, "1 2 3 4 x");
    fs::create_directories("donnee/articles.txt.bak/dedans");
    CaptureErreurs capture;
    a.nb = chargerArticles();
    capture.texte();
    capture.reprendre();
    EXPECT_EQ(sauverArticles(), Enregistrement::Rate);
    EXPECT_EQ(capture.texte(), "\n Problème ouverture ficher\n");
    EXPECT_EQ(lire(CHEMIN_ARTICLES), "1 2 3 4 x");
    EXPECT_EQ(contenuDonnee(), (std::vector<std::string>{"articles.txt", "articles.txt.bak"}));
}

// Ce qui n'est pas un fichier ordinaire n'est ni lu, ni copié, ni remplacé : le chargement
// l'annonce comme une ouverture ratée, la sauvegarde échoue avec le rapport du fichier.
TEST_F(Stockage, UnDossierALaPlaceDuFichierNEstJamaisRemplace)
{
    fs::create_directories("donnee/client.txt/dedans");
    fs::create_directories("donnee/articles.txt/dedans");
    CaptureErreurs capture;
    EXPECT_EQ(chargerClients(), -1);
    EXPECT_EQ(chargerArticles(), -1);
    c.nb = 1;
    a.nb = 1;
    EXPECT_EQ(sauverClients(), Enregistrement::Rate);
    EXPECT_EQ(sauverArticles(), Enregistrement::Rate);
    EXPECT_EQ(capture.texte(),
              "fopen: Is a directory\nfopen: Is a directory\nfopen: Is a directory\n"
              "\n Problème ouverture ficher\n");
    EXPECT_TRUE(fs::is_directory("donnee/client.txt/dedans"));
    EXPECT_TRUE(fs::is_directory("donnee/articles.txt/dedans"));
    EXPECT_EQ(contenuDonnee(), (std::vector<std::string>{"articles.txt", "client.txt"}));
}

// Un fichier présent qui ne s'ouvre pas (ici un lien qui boucle) n'est jamais écrasé.
TEST_F(Stockage, UnFichierQuiNeSOuvrePasNEstJamaisEcrase)
{
    fs::create_symlink("client.txt", CHEMIN_CLIENTS);
    CaptureErreurs capture;
    EXPECT_EQ(chargerClients(), -1);
    c.nb = 1;
    EXPECT_EQ(sauverClients(), Enregistrement::Rate);
    EXPECT_EQ(capture.texte(), "fopen: Too many levels of symbolic links\n"
                               "fopen: Too many levels of symbolic links\n");
    EXPECT_EQ(fs::read_symlink(CHEMIN_CLIENTS), "client.txt");
    EXPECT_EQ(contenuDonnee(), (std::vector<std::string>{"client.txt"}));
}

// Les temporaires d'exécutions tuées disparaissent à la sauvegarde suivante sans rien
// laisser passer dans le fichier ; ce qui leur ressemble sans en être reste.
TEST_F(Stockage, LesTemporairesLaissesSontEffacesSansFuir)
{
    ecrire(CHEMIN_CLIENTS, registre({{1, 1.00}}));
    for (const char* nom :
         {"client.txt.4242.0.tmp", "client.txt.bak.77.3.tmp", "client.txt.tmp",
          "client.txt.4242.x.tmp", "autre.txt.1.0.tmp", "client.txt.0123456789abcdef.tmp",
          "client.txt.bak.fedcba9876543210.tmp", "client.txt.0123456789abcdeg.tmp"}) {
        ecrire((std::string("donnee/") + nom).c_str(), registre({{9, 9.00, 9}}));
    }
    c.numClient[0] = 2;
    c.nb = 1;
    ASSERT_EQ(sauverClients(), Enregistrement::Fait);
    EXPECT_EQ(lire(CHEMIN_CLIENTS), registre({{1, 1.00}, {2, 0.00}}));
    EXPECT_EQ(contenuDonnee(),
              (std::vector<std::string>{"autre.txt.1.0.tmp", "client.txt",
                                        "client.txt.0123456789abcdeg.tmp", "client.txt.4242.x.tmp",
                                        "client.txt.tmp"}));
}

// Un lien planté au nom d'un temporaire n'est ni suivi ni effacé : sa cible reste intacte.
TEST_F(Stockage, UnLienPlanteAuNomDUnTemporaireNEstPasSuivi)
{
    ecrire("victime", "intacte");
    fs::create_symlink(dossier / "victime", "donnee/articles.txt.tmp");
    fs::create_symlink(dossier / "victime",
                       "donnee/articles.txt." + std::to_string(getpid()) + ".0.tmp");
    a.nb = 1;
    ASSERT_EQ(sauverArticles(), Enregistrement::Fait);
    EXPECT_EQ(lire("victime"), "intacte");
    EXPECT_EQ(lire(CHEMIN_ARTICLES), "\t 0\t  0.00\t 0.00\t 0.00\n");
    EXPECT_EQ(contenuDonnee(),
              (std::vector<std::string>{"articles.txt",
                                        "articles.txt." + std::to_string(getpid()) + ".0.tmp",
                                        "articles.txt.tmp"}));
}

// Le fichier remplacé garde ses droits ; un fichier de données qui est un lien le reste, et
// c'est sa cible qui reçoit le nouveau contenu, son temporaire à côté d'elle.
TEST_F(Stockage, DroitsEtLiensGardes)
{
    ecrire(CHEMIN_CLIENTS, registre({{1, 1.00}}));
    fs::permissions(CHEMIN_CLIENTS, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory("ailleurs");
    ecrire("ailleurs/catalogue", catalogue({{1, 1, 1, 1}}));
    // Des droits que le masque de création retirerait : seul fchmod les rend.
    const fs::perms droits = fs::perms::owner_read | fs::perms::owner_write |
                             fs::perms::group_read | fs::perms::group_write |
                             fs::perms::others_write;
    fs::permissions("ailleurs/catalogue", droits);
    fs::create_symlink(dossier / "ailleurs/catalogue", CHEMIN_ARTICLES);
    c.nb = 1;
    a.nb = 1;
    ASSERT_EQ(sauverClients(), Enregistrement::Fait);
    ASSERT_EQ(sauverArticles(), Enregistrement::Fait);
    EXPECT_EQ(fs::status(CHEMIN_CLIENTS).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(fs::is_symlink(CHEMIN_ARTICLES));
    EXPECT_EQ(lire("ailleurs/catalogue"), "\t 1\t  1.00\t 1.00\t 1.00\n");
    EXPECT_EQ(fs::status("ailleurs/catalogue").permissions(), droits);
    EXPECT_EQ(listerDossier("ailleurs"), std::vector<std::string>{"catalogue"});
}

// Le fichier remplacé garde son propriétaire, quand le processus a le droit de le donner.
TEST_F(Stockage, ProprietaireGarde)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "seul root peut donner un fichier à un autre propriétaire";
    }
    ecrire(CHEMIN_CLIENTS, registre({{1, 1.00}}));
    ASSERT_EQ(chown(CHEMIN_CLIENTS, 4321, 4322), 0);
    c.nb = 1;
    ASSERT_EQ(sauverClients(), Enregistrement::Fait);
    struct stat etat {};
    ASSERT_EQ(stat(CHEMIN_CLIENTS, &etat), 0);
    EXPECT_EQ(etat.st_uid, 4321U);
    EXPECT_EQ(etat.st_gid, 4322U);
}

// Ce que la première sauvegarde crée : donnee/, le fichier et le fichier de verrou ont les
// droits 0777 ou 0666 moins le masque ; dans un dossier setgid où le groupe écrit, le groupe
// y lit et y écrit en plus, comme dans un dépôt partagé.
struct CasDroits {
    const char* nom;
    mode_t masque;
    mode_t droitsIci; // du dossier où donnee/ est créé
    mode_t dossier;
    mode_t fichier;
    mode_t verrou; // seuls ceux qui peuvent écrire dans le dossier peuvent l'ouvrir
};

void PrintTo(const CasDroits& cas, std::ostream* os)
{
    *os << cas.nom;
}

class DroitsNouveaux : public Stockage, public testing::WithParamInterface<CasDroits> {};

TEST_P(DroitsNouveaux, DossierFichierEtVerrou)
{
    const CasDroits& cas = GetParam();
    fs::remove("donnee");
    ASSERT_EQ(chmod(".", cas.droitsIci), 0);
    mode_t ancien = umask(cas.masque);
    c.nb = 1;
    Enregistrement issue = sauverClients();
    umask(ancien);
    ASSERT_EQ(issue, Enregistrement::Fait);
    struct stat etat {};
    ASSERT_EQ(stat("donnee", &etat), 0);
    EXPECT_EQ(etat.st_mode & 07777, cas.dossier) << std::oct << (etat.st_mode & 07777);
    ASSERT_EQ(stat(CHEMIN_CLIENTS, &etat), 0);
    EXPECT_EQ(etat.st_mode & 07777, cas.fichier) << std::oct << etat.st_mode;
    ASSERT_EQ(stat("donnee/.magasin-verrou", &etat), 0);
    EXPECT_EQ(etat.st_mode & 07777, cas.verrou) << std::oct << etat.st_mode;
}

INSTANTIATE_TEST_SUITE_P(
    Masques, DroitsNouveaux,
    testing::Values(CasDroits{"Masque002", 002, 0755, 0775, 0664, 0660},
                    CasDroits{"Masque022", 022, 0755, 0755, 0644, 0600},
                    CasDroits{"SetgidMasque077", 077, 02770, 02770, 0660, 0660},
                    CasDroits{"SetgidSansEcritureDuGroupe", 077, 02750, 02700, 0600, 0600},
                    CasDroits{"OuvertATous", 0, 0777, 0777, 0666, 0666}),
    [](const testing::TestParamInfo<CasDroits>& info) { return std::string(info.param.nom); });

// Seuls EACCES et EPERM font écrire en place : un nom trop long pour son temporaire fait
// échouer la sauvegarde, et le fichier reste tel quel.
TEST_F(Stockage, UnNomTropLongPourSonTemporaireFaitEchouer)
{
    fs::create_directory("ailleurs");
    std::string cible = "ailleurs/" + std::string(245, 'r');
    ecrire(cible.c_str(), registre({{1, 1}}));
    fs::create_symlink("../" + cible, CHEMIN_CLIENTS);
    c.nb = 1;
    CaptureErreurs capture;
    EXPECT_EQ(sauverClients(), Enregistrement::Rate);
    EXPECT_EQ(capture.texte(), "fopen: File name too long\n");
    EXPECT_EQ(lire(cible.c_str()), registre({{1, 1}}));
}

// Ce qui ressemble à un temporaire du programme sans en être un reste.
TEST_F(Stockage, UnNomQuiRessembleAUnTemporaireReste)
{
    const std::vector<std::string> ressemblants = {
        "client.txt.4242.tmp",        "client.txt.4242.0.tmpx",  "client.txt.x4242.0.tmp",
        "client.txt.bak.4242.tmp",    "client.txtx.1.0.tmp",     "client.txt..0.tmp",
        "client.txt.bak.bak.1.0.tmp", "client.txt.4242.0.0.tmp", "xclient.txt.1.0.tmp",
        "client.txtx1.0.tmp"};
    ecrire(CHEMIN_CLIENTS, registre({{1, 1.00}}));
    for (const std::string& nom : ressemblants) {
        ecrire(("donnee/" + nom).c_str(), registre({{9, 9.00, 9}}));
    }
    ecrire("donnee/client.txt.4242.0.tmp", registre({{9, 9.00, 9}}));
    c.nb = 0;
    ASSERT_EQ(sauverClients(), Enregistrement::Fait);
    std::vector<std::string> attendus = ressemblants;
    attendus.emplace_back("client.txt");
    std::sort(attendus.begin(), attendus.end());
    EXPECT_EQ(contenuDonnee(), attendus);
}

// Une chaîne de liens relatifs se suit lien par lien, chacun depuis son propre dossier, au
// chargement comme à la sauvegarde.
// Un lien absolu repart de la racine : un « .. » à la racine y reste, comme pour le noyau,
// sans qu'un dossier traversé avant le lien compte (un lien « /../chemin absolu »).
TEST_F(Stockage, UnLienAbsoluRepartDeLaRacine)
{
    fs::create_directories("a");
    ecrire("a/registre", registre({{1, 1}}));
    fs::create_symlink("/.." + (fs::current_path() / "a/registre").string(), CHEMIN_CLIENTS);
    ASSERT_EQ(chargerClients(), 1);
    c.numClient[1] = 2;
    c.nb = 2;
    ASSERT_EQ(sauverClients(1), Enregistrement::Fait);
    EXPECT_EQ(lire("a/registre"), registre({{1, 1.00}, {2, 0.00}}));
}

TEST_F(Stockage, UneChaineDeLiensRelatifs)
{
    fs::create_directories("a/sous");
    ecrire("a/registre", registre({{1, 1}}));
    fs::create_symlink("../a/lien", CHEMIN_CLIENTS);
    fs::create_symlink("sous/lien", "a/lien");
    fs::create_symlink("../registre", "a/sous/lien");
    ASSERT_EQ(chargerClients(), 1);
    c.numClient[1] = 2;
    c.nb = 2;
    ASSERT_EQ(sauverClients(1), Enregistrement::Fait);
    EXPECT_EQ(lire("a/registre"), registre({{1, 1.00}, {2, 0.00}}));
    EXPECT_TRUE(fs::is_symlink(CHEMIN_CLIENTS));
    EXPECT_TRUE(fs::is_symlink("a/lien"));
    EXPECT_EQ(contenuDonnee(), std::vector<std::string>{"client.txt"});
}

TEST(Recherche, PremiereLigneEgaleParmiLesNbPremieres)
{
    ColonneEntiers colonne{4, 9, 4, 7};
    EXPECT_EQ(trouver_index_article(4, colonne, 4), 0);
    EXPECT_EQ(trouver_index_article(7, colonne, 4), 3);
    EXPECT_EQ(trouver_index_article(7, colonne, 3), -1);
    EXPECT_EQ(trouver_index_client(9, colonne, 4), 1);
    EXPECT_EQ(trouver_index_client(0, colonne, 0), -1);
    EXPECT_EQ(trouver_index_client(4, colonne, -1), -1);
    EXPECT_EQ(trouver_index_article(0, colonne, 1000), 4); // borné par la capacité
}

// Un fichier de données qui est un lien vers une cible absente (un partage pas encore
// monté, un fichier pas encore créé) reste un lien : la sauvegarde crée sa cible.
TEST_F(Stockage, UnLienPendantResteUnLien)
{
    fs::create_directory("partage");
    fs::create_symlink("../partage/registre", CHEMIN_CLIENTS);
    c.numClient[0] = 3;
    c.nb = 1;
    ASSERT_EQ(sauverClients(), Enregistrement::Fait);
    EXPECT_TRUE(fs::is_symlink(CHEMIN_CLIENTS));
    EXPECT_EQ(lire("partage/registre"), registre({{3, 0.00}}));

    // Sans le dossier de la cible, la sauvegarde échoue et le lien reste tel quel.
    fs::remove(CHEMIN_CLIENTS);
    fs::create_symlink("../absent/registre", CHEMIN_CLIENTS);
    CaptureErreurs capture;
    EXPECT_EQ(sauverClients(), Enregistrement::Rate);
    EXPECT_EQ(capture.texte(), "fopen: No such file or directory\n");
    EXPECT_EQ(fs::read_symlink(CHEMIN_CLIENTS), "../absent/registre");
}

// Les temporaires laissés à côté de la cible d'un lien, et ceux du .bak dans donnee/, sont
// effacés par la sauvegarde suivante ; ce qui n'est pas un fichier ordinaire reste, et un
// dossier planté au nom du prochain temporaire n'empêche pas la sauvegarde.
TEST_F(Stockage, TemporairesDeLaCibleEtDuBakEtNomsOccupes)
{
    fs::create_directory("ailleurs");
    ecrire("ailleurs/registre", registre({{1, 1}}));
    fs::create_symlink("../ailleurs/registre", CHEMIN_CLIENTS);
    ecrire("ailleurs/registre.77.0.tmp", "vieux");
    ecrire("donnee/client.txt.bak.77.1.tmp", "vieux");
    std::string prochain = "ailleurs/registre." + std::to_string(getpid()) + ".0.tmp";
    fs::create_directories(prochain + "/plein");
    fs::create_directory("ailleurs/registre.78.0.tmp");
    c.numClient[0] = 2;
    c.nb = 1;
    ASSERT_EQ(sauverClients(), Enregistrement::Fait);
    EXPECT_EQ(lire("ailleurs/registre"), registre({{1, 1.00}, {2, 0.00}}));
    std::vector<std::string> attendus = {
        "registre", "registre." + std::to_string(getpid()) + ".0.tmp", "registre.78.0.tmp"};
    std::sort(attendus.begin(), attendus.end()); // l'ordre dépend du numéro du processus
    EXPECT_EQ(listerDossier("ailleurs"), attendus);
    EXPECT_EQ(contenuDonnee(), (std::vector<std::string>{"client.txt"}));
}

// La copie .bak d'un fichier de plus de 4 Kio est entière, et garde ses droits.
TEST_F(Stockage, LaCopieEstEntiereEtGardeSesDroits)
{
    std::string contenu = numerotees(1, CAPACITE_TABLE, "", " 1 2 3\n") + std::string(10000, 'z');
    ecrire(CHEMIN_ARTICLES, contenu);
    fs::permissions(CHEMIN_ARTICLES, fs::perms::owner_read | fs::perms::owner_write);
    CaptureErreurs capture;
    a.nb = chargerArticles();
    ASSERT_EQ(sauverArticles(), Enregistrement::Fait);
    capture.texte();
    EXPECT_EQ(lire("donnee/articles.txt.bak"), contenu);
    EXPECT_EQ(fs::status("donnee/articles.txt.bak").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace

namespace {

// Un changement ne touche que ce qu'il nomme, sur le fichier relu : une modification du seul
// prix laisse le poids et le volume qu'une autre séance y a mis ; un débit que la cagnotte
// relue ne couvre pas est refusé, changement par changement.
TEST_F(Stockage, UnChangementNeToucheQueCeQuIlNomme)
{
    ecrire(CHEMIN_ARTICLES, "10 7 8 9\n20 1 1 1\n");
    Changements changements;
    noterChangement(changements, {.genre = Genre::ArticleModifie,
                                  .numero = 10,
                                  .article = {10, 0.5F, 0.5F, 3.0F},
                                  .champs = CHAMP_PRIX});
    noterChangement(changements, {.genre = Genre::ArticleModifie,
                                  .numero = 30,
                                  .article = {30, 1, 1, 1},
                                  .champs = CHAMP_POIDS});
    appliquer(changements, Demande{}, bilan);
    EXPECT_EQ(bilan.issueCatalogue, Enregistrement::Incomplet);
    EXPECT_EQ(lire(CHEMIN_ARTICLES), "\t 10\t  7.00\t 8.00\t 3.00\n\t 20\t  1.00\t 1.00\t 1.00\n");
    EXPECT_EQ(bilan.refus[0], Refus::Aucun);
    EXPECT_EQ(bilan.refus[1], Refus::ArticleSupprime);
    EXPECT_EQ(bilan.issueRegistre, Enregistrement::Intouche);

    ecrire(CHEMIN_CLIENTS, "4 3 0\n");
    changements = Changements{};
    noterChangement(changements, {.genre = Genre::CagnotteDebitee, .numero = 4, .montant = 5});
    noterChangement(changements, {.genre = Genre::CagnotteDebitee, .numero = 4, .montant = 2});
    noterChangement(changements, {.genre = Genre::CagnotteDebitee, .numero = 9, .montant = 1});
    appliquer(changements, Demande{}, bilan);
    EXPECT_EQ(bilan.issueRegistre, Enregistrement::Fait);
    EXPECT_EQ(lire(CHEMIN_CLIENTS), "4 1.00 0\n");
    EXPECT_EQ(bilan.refus[0], Refus::CagnotteInsuffisante);
    EXPECT_EQ(bilan.refus[1], Refus::Aucun);
    EXPECT_EQ(bilan.refus[2], Refus::ClientAbsent);
    EXPECT_EQ(bilan.issueCatalogue, Enregistrement::Intouche);
}

} // namespace
