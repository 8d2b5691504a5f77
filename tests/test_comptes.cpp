// Un dossier de magasin partagé entre plusieurs comptes Unix : groupe et droits gardés,
// dossier en lecture seule, fichier protégé en écriture. Chaque séance tourne sous un autre
// compte (setpriv), ce que seul root peut faire.
#include "processus.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr unsigned GROUPE_MAGASIN = 4300;
const Compte VENDEUSE_A = {4301, 4301, {GROUPE_MAGASIN}};
const Compte VENDEUR_B = {4302, 4302, {GROUPE_MAGASIN}};
const Compte ETRANGER = {4303, 4303, {}};
const Compte RESPONSABLE = {4304, 4304, {GROUPE_MAGASIN}};

const std::string KIOSQUE_1 = "2\n1\n0\n100\n100\n2\n10\n1\n9\n0\n"; // crédit de 1

class Comptes : public testing::Test {
  protected:
    void SetUp() override
    {
        if (!autresComptesPossibles()) {
            GTEST_SKIP() << "il faut être root, avec setpriv (util-linux), pour lancer le "
                            "programme sous d'autres comptes";
        }
        dossier = nouveauDossier();
        // Le dossier du magasin, où chacun écrit la tête du journal, comme le README l'installe.
        fs::permissions(dossier, fs::perms(0777));
        donnee = dossier / "donnee";
    }
    void TearDown() override
    {
        if (!dossier.empty()) {
            fs::permissions(donnee, fs::perms(0755));
            fs::remove_all(dossier);
        }
    }

    void poser(const char* nom, const std::string& contenu, unsigned uid, unsigned gid,
               fs::perms droits)
    {
        ecrireFichier(donnee / nom, contenu);
        ASSERT_EQ(chown((donnee / nom).c_str(), uid, gid), 0);
        fs::permissions(donnee / nom, droits);
    }

    Issue seance(const Compte& compte, const std::string& entree)
    {
        Processus p = lancer(dossier, {.compte = compte});
        ecrire(p, entree);
        int statut = finir(p);
        return {statut, p.recu, p.erreursRecues};
    }

    static struct stat etat(const fs::path& chemin)
    {
        struct stat e {};
        stat(chemin.c_str(), &e);
        return e;
    }

    // Un magasin où tous écrivent, dont le fichier de verrou, aux droits donnés, est à root
    // et tenu par le test : rend son descripteur (à fermer pour le rendre), ou -1.
    int magasinOuvertAuVerrouTenu(fs::perms droitsVerrou)
    {
        fs::permissions(donnee, fs::perms(0777));
        poser("articles.txt", catalogue({{10, 1, 1, 10}}), 0, 0, fs::perms(0666));
        poser("client.txt", registre({{1, 0}}), 0, 0, fs::perms(0666));
        poser("commandes.txt", "", 0, 0, fs::perms(0666));
        poser(FICHIER_VERROU, "", 0, 0, droitsVerrou);
        int verrou = open((donnee / FICHIER_VERROU).c_str(), O_RDWR | O_CLOEXEC);
        if (verrou >= 0 && flock(verrou, LOCK_EX) != 0) {
            close(verrou);
            return -1;
        }
        return verrou;
    }

    fs::path dossier;
    fs::path donnee;
};

// Le registre remplacé par un vendeur qui ne peut pas en garder le propriétaire en garde le
// groupe et les droits : l'autre vendeuse du groupe le lit et l'enregistre à son tour.
TEST_F(Comptes, LeGroupeEtLesDroitsSontGardes)
{
    ASSERT_EQ(chown(donnee.c_str(), 0, GROUPE_MAGASIN), 0);
    fs::permissions(donnee, fs::perms(0770));
    poser("articles.txt", catalogue({{10, 1, 1, 10}}), VENDEUSE_A.uid, GROUPE_MAGASIN,
          fs::perms(0660));
    poser("client.txt", registre({{1, 0}}), VENDEUSE_A.uid, GROUPE_MAGASIN, fs::perms(0660));
    poser("commandes.txt", "", VENDEUSE_A.uid, GROUPE_MAGASIN, fs::perms(0660));

    Issue b = seance(VENDEUR_B, KIOSQUE_1);
    EXPECT_EQ(b.statut, 0);
    EXPECT_EQ(b.erreurs, "");
    struct stat e = etat(donnee / "client.txt");
    EXPECT_EQ(e.st_gid, GROUPE_MAGASIN);
    EXPECT_EQ(e.st_mode & 07777, 0660U);

    Issue a = seance(VENDEUSE_A, KIOSQUE_1);
    EXPECT_EQ(a.statut, 0);
    EXPECT_EQ(a.erreurs, "");
    EXPECT_EQ(lireFichier(donnee / "client.txt"), registre({{1, 2.00}}));
}

// Un dossier en lecture seule dont les fichiers s'écrivent : la sauvegarde réécrit le
// fichier en place, sous le verrou, et n'y laisse rien d'autre.
TEST_F(Comptes, DossierEnLectureSeuleFichiersEnPlace)
{
    poser("articles.txt", catalogue({{10, 1, 2, 10}}), 0, 0, fs::perms(0666));
    poser("client.txt", registre({{1, 0}}), 0, 0, fs::perms(0666));
    poser("commandes.txt", "", 0, 0, fs::perms(0666));
    fs::permissions(donnee, fs::perms(0555));
    ino_t avant = etat(donnee / "client.txt").st_ino;
    Issue i = seance(ETRANGER, KIOSQUE_1);
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.erreurs, "");
    EXPECT_EQ(lireFichier(donnee / "client.txt"), registre({{1, 1.00}}));
    EXPECT_EQ(etat(donnee / "client.txt").st_ino, avant);

    i = seance(ETRANGER, "1\n5\n20\n2\n3\n4\n9\n");
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(lireFichier(donnee / "articles.txt"), catalogue({{10, 1, 2, 10}, {20, 2, 3, 4}}));
    EXPECT_EQ(listerDossier(donnee),
              (std::vector<std::string>{"articles.txt", "client.txt", "commandes.txt"}));
}

// Dans un dossier en lecture seule, la copie .bak d'un fichier lu en partie s'écrit en place
// elle aussi, dans le .bak qui est déjà là.
TEST_F(Comptes, LaCopieBakEnPlace)
{
    poser("articles.txt", brut("1 1 1 1\nillisible\n"), 0, 0, fs::perms(0666));
    poser("articles.txt.bak", "une ancienne copie bien plus longue que la nouvelle\n", 0, 0,
          fs::perms(0666));
    poser("client.txt", "", 0, 0, fs::perms(0666));
    fs::permissions(donnee, fs::perms(0555));
    ino_t avant = etat(donnee / "articles.txt.bak").st_ino;
    Issue i = seance(ETRANGER, "1\n9\n");
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.erreurs,
              "Attention : donnee/articles.txt est illisible à partir de l'enregistrement n° 2 ; "
              "la suite du fichier est ignorée.\n"
              "Ancien contenu de donnee/articles.txt conservé dans donnee/articles.txt.bak\n");
    EXPECT_EQ(lireFichier(donnee / "articles.txt.bak"), brut("1 1 1 1\nillisible\n"));
    EXPECT_EQ(etat(donnee / "articles.txt.bak").st_ino, avant);
    EXPECT_EQ(lireFichier(donnee / "articles.txt"), "\t 1\t  1.00\t 1.00\t 1.00\n");
}

// Un fichier que ce compte ne peut pas ouvrir en écriture n'est jamais remplacé, même dans
// un dossier où il pourrait l'être : la sauvegarde échoue avec le rapport du fichier.
TEST_F(Comptes, UnFichierProtegeNEstJamaisRemplace)
{
    fs::permissions(donnee, fs::perms(0777));
    poser("articles.txt", catalogue({{10, 1, 1, 10}}), 0, 0, fs::perms(0444));
    poser("client.txt", registre({{1, 0}}), 0, 0, fs::perms(0444));
    Issue i = seance(ETRANGER, KIOSQUE_1);
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "fopen: Permission denied\n");
    EXPECT_FALSE(i.sortie.find("Le montant a été déduit") != std::string::npos);
    EXPECT_EQ(lireFichier(donnee / "client.txt"), registre({{1, 0}}));

    i = seance(ETRANGER, "1\n5\n20\n2\n2\n2\n9\n");
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, nonEnregistre("Ajout de l'article 20", "articles.txt", "accès refusé") +
                             "\n Problème ouverture ficher\n");
    EXPECT_EQ(lireFichier(donnee / "articles.txt"), catalogue({{10, 1, 1, 10}}));
    // La commande du client, elle, est au journal, sans crédit ni déduction.
    EXPECT_EQ(listerDossier(donnee),
              (std::vector<std::string>{"articles.txt", "client.txt", "commandes.numero",
                                        "commandes.txt"}));
}

// Le nettoyage des temporaires, même lancé par root, n'efface que des fichiers ordinaires
// nommés comme les siens : pas le fichier d'un autre qui ressemble à un ancien nom, ni un
// dossier.
TEST_F(Comptes, LeNettoyageNEffaceQueSesTemporaires)
{
    poser("articles.txt", "", 0, 0, fs::perms(0644));
    poser("client.txt.tmp", "à quelqu'un", ETRANGER.uid, ETRANGER.gid, fs::perms(0600));
    poser("articles.txt.bak.tmp", "à quelqu'un", ETRANGER.uid, ETRANGER.gid, fs::perms(0600));
    fs::create_directory(donnee / "articles.txt.12.0.tmp");
    poser("articles.txt.13.0.tmp", "vieux", 0, 0, fs::perms(0644));
    Processus p = lancer(dossier);
    ecrire(p, "1\n9\n");
    EXPECT_EQ(finir(p), 0);
    EXPECT_EQ(listerDossier(donnee),
              (std::vector<std::string>{"articles.txt", "articles.txt.12.0.tmp",
                                        "articles.txt.bak.tmp", "client.txt.tmp"}));
}

// Les nombres d'un fichier de données, dans l'ordre : ce que le chargement en retient, les
// blancs ne comptant pas.
std::vector<std::string> jetons(const std::string& texte)
{
    std::istringstream flux(texte);
    std::vector<std::string> mots;
    for (std::string mot; flux >> mot;) {
        mots.push_back(mot);
    }
    return mots;
}

struct CasEnPlace {
    const char* nom;
    std::string avant;
    std::string entree;
    std::string apres;
};

void PrintTo(const CasEnPlace& cas, std::ostream* os)
{
    *os << cas.nom;
}

class EnPlace : public Comptes, public testing::WithParamInterface<CasEnPlace> {
  protected:
    // Ce qu'une autre exécution charge à cet instant : la liste du catalogue qu'elle montre.
    std::string chargeParUneAutre()
    {
        Processus autre = lancer(dossier);
        ecrire(autre, "1\n1\n");
        EXPECT_TRUE(attendre(autre, MENU, 2)) << autre.recu;
        std::string liste = autre.recu.substr(autre.recu.find("Prix\n") + 5);
        tuer(autre);
        return liste.substr(0, liste.find("\n+"));
    }
};

// Une écriture en place (dossier en lecture seule) arrêtée avant chacun de ses appels
// système, puis tuée : à chaque instant, le fichier se lit comme l'ancien contenu ou comme le
// nouveau, pour une exécution qui le charge à ce moment comme après.
TEST_P(EnPlace, UneEcritureEnPlaceNEstJamaisDechiree)
{
    const CasEnPlace& cas = GetParam();
    poser("client.txt", "", 0, 0, fs::perms(0666));
    fs::permissions(donnee, fs::perms(0555));
    std::vector<std::string> avant = jetons(cas.avant);
    std::vector<std::string> apres = jetons(cas.apres);
    int arrets = 0;
    for (int n = 1; n < 20 && !HasFailure(); ++n) {
        fs::permissions(donnee, fs::perms(0755));
        poser("articles.txt", cas.avant, 0, 0, fs::perms(0666));
        fs::permissions(donnee, fs::perms(0555));
        Processus p =
            lancer(dossier, {.compte = ETRANGER,
                             .environnement = avecCale({{"MAGASIN_ARRET", std::to_string(n)}})});
        ecrire(p, cas.entree);
        if (!attendreArret(p)) {
            EXPECT_EQ(finir(p), 0) << p.erreursRecues;
            EXPECT_EQ(lireFichier(donnee / "articles.txt"), cas.apres);
            break;
        }
        ++arrets;
        std::vector<std::string> lu = jetons(lireFichier(donnee / "articles.txt"));
        EXPECT_TRUE(lu == avant || lu == apres) << "avant l'appel " << n;
        std::vector<std::string> charge = jetons(chargeParUneAutre());
        EXPECT_TRUE(charge == avant || charge == apres) << "chargé avant l'appel " << n;
        kill(p.pid, SIGKILL);
        EXPECT_EQ(finir(p), 128 + SIGKILL);
        lu = jetons(lireFichier(donnee / "articles.txt"));
        EXPECT_TRUE(lu == avant || lu == apres) << "tué avant l'appel " << n;
    }
    EXPECT_GE(arrets, 8); // deux sauvegardes : écriture, fsync, troncature, fsync chacune
    EXPECT_EQ(listerDossier(donnee), (std::vector<std::string>{"articles.txt", "client.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Contenus, EnPlace,
    testing::Values(
        CasEnPlace{"PlusCourt", numerotees(10, 12, "\t ", "\t  1.00\t 2.00\t 3.00\n"),
                   "1\n6\n10\n9\n", numerotees(11, 12, "\t ", "\t  1.00\t 2.00\t 3.00\n")},
        CasEnPlace{"PlusLong", numerotees(10, 11, "\t ", "\t  1.00\t 2.00\t 3.00\n"),
                   "1\n5\n12\n1\n2\n3\n9\n", numerotees(10, 12, "\t ", "\t  1.00\t 2.00\t 3.00\n")},
        CasEnPlace{"PlusDeQuatreKio", numerotees(100, 199, "\t ", "\t  1.00\t 2.00\t 3.00\n"),
                   "1\n6\n100\n9\n", numerotees(101, 199, "\t ", "\t  1.00\t 2.00\t 3.00\n")}),
    [](const testing::TestParamInfo<CasEnPlace>& info) { return std::string(info.param.nom); });

// Une écriture en place plus longue que l'ancien contenu, sur un disque qui ne prend plus
// rien (la taille des fichiers limitée à l'ancienne, ou à quelques octets de plus) : la
// sauvegarde échoue, et le fichier reste l'ancien, à l'octet près.
TEST_F(Comptes, UneEcritureEnPlaceQuiNeTrouvePasDePlaceLaisseLAncien)
{
    const std::string ancien = numerotees(10, 11, "\t ", "\t  1.00\t 2.00\t 3.00\n");
    for (long enPlus : {0L, 5L}) {
        fs::permissions(donnee, fs::perms(0755));
        poser("articles.txt", ancien, 0, 0, fs::perms(0666));
        poser("client.txt", "", 0, 0, fs::perms(0666));
        fs::permissions(donnee, fs::perms(0555));
        long limite = static_cast<long>(ancien.size()) + enPlus;
        Processus p = lancer(dossier, {.limiteFichier = limite, .compte = ETRANGER});
        ecrire(p, "1\n7\n10\n1000\n2000\n3000\n9\n"); // la première ligne s'allonge
        EXPECT_EQ(finir(p), 1) << enPlus;
        EXPECT_EQ(p.erreursRecues,
                  nonEnregistre("Modification de l'article 10", "articles.txt", "File too large") +
                      ECHEC_ARTICLES)
            << enPlus;
        EXPECT_EQ(lireFichier(donnee / "articles.txt"), ancien) << enPlus;
    }
}

// Une écriture en place dont la première mise sur disque échoue après coup (EIO, injectée
// par strace) : le nouveau contenu n'est pas dit enregistré, le fichier reprend l'ancien, et
// le changement, resté en attente au bureau, entre une seule fois en quittant ; la caisse,
// elle, dit l'échec (ses deux premières mises sur disque sont celles du journal et de sa
// tête, qui passent avant).
struct CasIncertain {
    const char* nom;
    const char* panne;
    std::string entree;
    const char* fichier;
    std::string attendu;
    int statut;
    std::string erreurs;
};

void PrintTo(const CasIncertain& cas, std::ostream* os)
{
    *os << cas.nom;
}

class Incertain : public Comptes, public testing::WithParamInterface<CasIncertain> {};

TEST_P(Incertain, UneSauvegardeEnPlacePasSurDisqueNEstPasDiteFaite)
{
    if (IsSkipped()) {
        return;
    }
    if (!pannesPossibles()) {
        GTEST_SKIP() << "il faut strace, et le droit de suivre un processus, pour faire échouer "
                        "un appel système";
    }
    const CasIncertain& cas = GetParam();
    poser("articles.txt", catalogue({{10, 1, 2, 10}}), 0, 0, fs::perms(0666));
    poser("client.txt", registre({{1, 0}}), 0, 0, fs::perms(0666));
    poser("commandes.txt", "", 0, 0, fs::perms(0666));
    fs::permissions(donnee, fs::perms(0555));
    Processus p = lancer(dossier, {.compte = ETRANGER, .pannes = {cas.panne}});
    ecrire(p, cas.entree);
    EXPECT_EQ(finir(p), cas.statut) << p.erreursRecues;
    EXPECT_EQ(p.erreursRecues, cas.erreurs);
    EXPECT_EQ(lireFichier(donnee / cas.fichier), cas.attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Seances, Incertain,
    testing::Values(CasIncertain{"Bureau", "fsync:error=EIO:when=1", "1\n5\n30\n1\n2\n3\n9\n",
                                 "articles.txt", catalogue({{10, 1, 2, 10}, {30, 1, 2, 3}}), 0,
                                 nonEnregistre("Ajout de l'article 30", "articles.txt",
                                               "erreur d'entrée-sortie")},
                    CasIncertain{"Caisse", "fsync:error=EIO:when=4", KIOSQUE_1, "client.txt",
                                 registre({{1, 0}}), 1, "fopen: Input/output error\n"}),
    [](const testing::TestParamInfo<CasIncertain>& info) { return std::string(info.param.nom); });

// Une écriture en place dont le contenu n'a pas atteint le fichier (strace la dit faite sans
// la faire) et dont la mise sur disque échoue : relu, le fichier n'a pas le nouveau contenu ;
// le changement est dit non enregistré, reste en attente, et entre une fois en quittant,
// qui le dit sur la sortie standard comme toujours.
TEST_F(Comptes, UneSauvegardeEnPlacePerdueResteEnAttente)
{
    if (!pannesPossibles()) {
        GTEST_SKIP() << "il faut strace, et le droit de suivre un processus, pour faire échouer "
                        "un appel système";
    }
    const std::string nouveau = catalogue({{10, 1, 2, 10}, {30, 1, 2, 3}});
    poser("articles.txt", catalogue({{10, 1, 2, 10}}), 0, 0, fs::perms(0666));
    poser("client.txt", "", 0, 0, fs::perms(0666));
    fs::permissions(donnee, fs::perms(0555));
    // La première écriture allonge le fichier ; la deuxième y met tout le nouveau contenu.
    std::string perdue = "pwrite64:retval=" + std::to_string(nouveau.size()) + ":when=2";
    Processus p =
        lancer(dossier, {.compte = ETRANGER, .pannes = {perdue, "fsync:error=EIO:when=1"}});
    ecrire(p, "1\n5\n30\n1\n2\n3\n9\n");
    EXPECT_EQ(finir(p), 0) << p.erreursRecues;
    EXPECT_EQ(p.erreursRecues,
              nonEnregistre("Ajout de l'article 30", "articles.txt", "erreur d'entrée-sortie"));
    EXPECT_TRUE(p.recu.ends_with("Sauvegarde des articles effectuée.\nAu revoir !\n")) << p.recu;
    EXPECT_EQ(lireFichier(donnee / "articles.txt"), nouveau);
}

// Un registre monté à sa place (comme un conteneur monte un fichier) : la liste du dossier
// ne le connaît pas, il se lit pourtant, et sa sauvegarde le réécrit en place, le .bak à côté.
TEST_F(Comptes, UnRegistreMonteSeLitEtSEcritEnPlace)
{
    fs::path monte = dossier / "monte";
    fs::create_directory(monte);
    ecrireFichier(monte / "registre", registre({{1, 0}}) + "illisible\n");
    fs::permissions(monte / "registre", fs::perms(0666));
    fs::permissions(donnee, fs::perms(0777));
    poser("articles.txt", catalogue({{10, 1, 2, 10}}), 0, 0, fs::perms(0666));
    poser("client.txt", "", 0, 0, fs::perms(0666));
    const std::string cible = (donnee / "client.txt").string();
    if (mount((monte / "registre").c_str(), cible.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "monter un fichier demande CAP_SYS_ADMIN : " << std::strerror(errno);
    }
    Issue i = seance(RESPONSABLE, KIOSQUE_1);
    std::string bak = lireFichier(donnee / "client.txt.bak");
    umount2(cible.c_str(), MNT_DETACH);
    EXPECT_EQ(i.statut, 0) << i.erreurs;
    EXPECT_EQ(i.erreurs, illisible("client.txt", 2) + copieBak("client.txt"));
    EXPECT_EQ(lireFichier(monte / "registre"), registre({{1, 1.00}}));
    EXPECT_EQ(bak, registre({{1, 0}}) + "illisible\n");
}

// Un catalogue que le compte de la borne n'a pas le droit de lire met la borne hors service,
// la raison dite en français au journal, jusqu'à ce qu'il le puisse.
TEST_F(Comptes, UnCatalogueSansDroitDeLectureMetLaBorneHorsService)
{
    fs::permissions(donnee, fs::perms(0777));
    poser("articles.txt", catalogue({{10, 1, 2, 10}}), 0, 0, fs::perms(0600));
    poser("client.txt", registre({{1, 0}}), 0, 0, fs::perms(0666));
    Processus p = lancer(dossier, {.arguments = {"--borne", "--inactivite=0"}, .compte = ETRANGER});
    ecrire(p, "1\n");
    EXPECT_TRUE(attendre(p, "\nBorne hors service : adressez-vous au comptoir.\n")) << p.recu;
    fs::permissions(donnee / "articles.txt", fs::perms(0644));
    EXPECT_TRUE(attendreErreurs(p, "de nouveau en service")) << p.erreursRecues;
    fermerEntree(p);
    EXPECT_EQ(finir(p), 0) << p.erreursRecues;
    EXPECT_EQ(p.erreursRecues, "magasin : borne hors service : donnee/articles.txt : accès refusé\n"
                               "magasin : borne de nouveau en service.\n");
}

// Un compteur des numéros que ce compte ne peut ni lire ni ouvrir (celui d'un autre, 0600) :
// la commande est numérotée d'après le journal, sans échec, et le compteur, dans un dossier
// où tous écrivent, est remplacé.
TEST_F(Comptes, UnCompteurInaccessibleLaisseLeJournalNumeroter)
{
    fs::permissions(donnee, fs::perms(0777));
    poser("articles.txt", catalogue({{10, 1, 2, 10}}), 0, 0, fs::perms(0666));
    poser("client.txt", registre({{1, 0}}), 0, 0, fs::perms(0666));
    poser("commandes.txt", "4 2026-12-24T10:00:00+0100 1 0 0.00 0.00 0.00\n", 0, 0,
          fs::perms(0666));
    poser("commandes.numero", "4\n", 0, 0, fs::perms(0600));
    Issue i = seance(ETRANGER, KIOSQUE_1);
    EXPECT_EQ(i.statut, 0) << i.erreurs;
    EXPECT_EQ(i.erreurs, "");
    EXPECT_NE(lireFichier(donnee / "commandes.txt").find("\n5 "), std::string::npos);
    EXPECT_EQ(lireFichier(donnee / "commandes.numero"), "5\n");
}

// Un compte qui peut lire le catalogue et qui garde son verrou de lecture ne retient pas la
// réécriture en place (ni, avec elle, le verrou du magasin) : elle échoue au bout de deux
// secondes en le disant, reste en attente, et entre en quittant, le fichier relâché.
TEST_F(Comptes, UnLecteurQuiGardeLeFichierNeRetientPasLaReecritureEnPlace)
{
    poser("articles.txt", catalogue({{10, 1, 2, 10}}), 0, 0, fs::perms(0666));
    poser("client.txt", "", 0, 0, fs::perms(0666));
    fs::permissions(donnee, fs::perms(0555));
    int lecteur = open((donnee / "articles.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lecteur, 0);
    ASSERT_EQ(flock(lecteur, LOCK_SH), 0);
    Processus p = lancer(dossier, {.compte = ETRANGER});
    ecrire(p, "1\n5\n30\n1\n2\n3\n");
    const std::string echec =
        nonEnregistre("Ajout de l'article 30", "articles.txt", "Resource temporarily unavailable");
    EXPECT_TRUE(attendreErreurs(p, echec)) << p.erreursRecues;
    close(lecteur);
    ecrire(p, "9\n");
    EXPECT_EQ(finir(p), 0) << p.erreursRecues;
    EXPECT_EQ(p.erreursRecues, echec);
    EXPECT_EQ(lireFichier(donnee / "articles.txt"), catalogue({{10, 1, 2, 10}, {30, 1, 2, 3}}));
}

// Une réécriture en place arrêtée en pleine écriture (le verrou du fichier tenu) : une
// lecture d'une autre exécution attend qu'elle finisse au lieu de lire l'ancien et le
// nouveau mêlés, puis lit le nouveau.
TEST_F(Comptes, UneLectureAttendLaReecritureEnPlace)
{
    poser("articles.txt", catalogue({{10, 1, 2, 10}}), 0, 0, fs::perms(0666));
    poser("client.txt", registre({{1, 0}}), 0, 0, fs::perms(0666));
    fs::permissions(donnee, fs::perms(0555));
    Processus ecrivain =
        lancer(dossier, {.compte = ETRANGER, .environnement = avecCale({{"MAGASIN_ARRET", "1"}})});
    ecrire(ecrivain, "1\n5\n30\n1\n2\n3\n");
    ASSERT_TRUE(attendreArret(ecrivain));
    Processus lecteur = lancer(dossier, {.compte = ETRANGER});
    ecrire(lecteur, "1\n1\n9\n");
    EXPECT_FALSE(attendreFin(lecteur, std::chrono::milliseconds(500))) << lecteur.recu;
    kill(ecrivain.pid, SIGCONT);
    ASSERT_TRUE(attendre(ecrivain, MENU)) << ecrivain.recu;
    EXPECT_EQ(finir(lecteur), 0) << lecteur.erreursRecues;
    EXPECT_NE(lecteur.recu.find(listeArticles({{10, 1, 2, 10}, {30, 1, 2, 3}})), std::string::npos)
        << lecteur.recu;
    ecrire(ecrivain, "9\n");
    EXPECT_EQ(finir(ecrivain), 0) << ecrivain.erreursRecues;
}

// Un dossier donnee/ créé par un vendeur dans le dossier de groupe du magasin, à sa première
// sauvegarde, sert à tous : la vendeuse y enregistre à son tour, et le vendeur ajoute au
// journal qu'elle a créé.
TEST_F(Comptes, UnDossierDonneeCreeParUnCollegueSertATous)
{
    fs::remove_all(donnee);
    ASSERT_EQ(chown(dossier.c_str(), 0, GROUPE_MAGASIN), 0);
    fs::permissions(dossier, fs::perms(02770));
    Issue b = seance(VENDEUR_B, "1\n5\n10\n1\n1\n10\n8\n1\n9\n");
    EXPECT_EQ(b.statut, 0) << b.erreurs;
    ASSERT_TRUE(fs::is_directory(fs::symlink_status(donnee)));
    struct stat e = etat(donnee);
    EXPECT_EQ(e.st_gid, GROUPE_MAGASIN);
    EXPECT_EQ(e.st_mode & 02070, 02070U);
    Issue a = seance(VENDEUSE_A, KIOSQUE_1);
    EXPECT_EQ(a.statut, 0) << a.erreurs;
    EXPECT_EQ(a.erreurs, "");
    EXPECT_EQ(lireFichier(donnee / "client.txt"), registre({{1, 1}}));
    EXPECT_EQ(listerDossier(donnee),
              (std::vector<std::string>{"articles.txt", "client.txt", "commandes.numero",
                                        "commandes.txt"}));
    // Le journal et son compteur, créés par la vendeuse, ont les droits du groupe : la caisse
    // du vendeur y ajoute sa commande.
    for (const char* nom : {"commandes.txt", "commandes.numero"}) {
        struct stat f = etat(donnee / nom);
        EXPECT_EQ(f.st_gid, GROUPE_MAGASIN) << nom;
        EXPECT_EQ(f.st_mode & 0060, 0060U) << nom;
    }
    Issue encore = seance(VENDEUR_B, KIOSQUE_1);
    EXPECT_EQ(encore.statut, 0) << encore.erreurs;
    EXPECT_EQ(lireFichier(donnee / "commandes.numero"), "2\n");
    EXPECT_TRUE(lireFichier(donnee / "commandes.txt").find("\n2 ") != std::string::npos);
}

// Un compte qui ne peut pas écrire .magasin-verrou attend quand même le même verrou, jamais
// un verrou à lui à côté : tenu par le test, sa sauvegarde attend, puis se fait une fois.
TEST_F(Comptes, UnVerrouQuOnNePeutPasEcrireEstLeMeme)
{
    int verrou = magasinOuvertAuVerrouTenu(fs::perms(0644));
    ASSERT_GE(verrou, 0);
    Processus p = lancer(dossier, {.compte = ETRANGER});
    ecrire(p, KIOSQUE_1);
    fermerEntree(p);
    EXPECT_FALSE(attendreFin(p, std::chrono::milliseconds(700))) << p.recu;
    EXPECT_EQ(lireFichier(donnee / "client.txt"), registre({{1, 0}}));
    close(verrou);
    EXPECT_EQ(finir(p), 0) << p.erreursRecues;
    EXPECT_EQ(lireFichier(donnee / "client.txt"), registre({{1, 1}}));
    EXPECT_EQ(listerDossier(donnee),
              (std::vector<std::string>{"articles.txt", "client.txt", "commandes.numero",
                                        "commandes.txt"}));
}

// Un fichier de verrou que ce compte ne peut même pas lire : jamais un autre verrou à côté
// de celui des autres (sa sauvegarde croiserait la leur) ; la sauvegarde échoue, le dit en
// nommant le verrou, et le registre reste tel quel.
TEST_F(Comptes, UnVerrouQuiNeSOuvrePasFaitEchouerSansPartager)
{
    int verrou = magasinOuvertAuVerrouTenu(fs::perms(0600));
    ASSERT_GE(verrou, 0);
    Issue i = seance(ETRANGER, KIOSQUE_1);
    close(verrou);
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "Verrou des sauvegardes (.magasin-verrou) inaccessible à côté de "
                         "donnee/client.txt : accès refusé\n"
                         "fopen: Permission denied\n" +
                             commandeNonEnregistree("accès refusé",
                                                    "1 1 10.00 1.00 0.00 10 1 1.00 1.00 10.00"));
    EXPECT_EQ(lireFichier(donnee / "client.txt"), registre({{1, 0}}));
    EXPECT_EQ(lireFichier(donnee / "commandes.txt"), "");
}

// Le bureau qui quitte, le verrou impossible à ouvrir : sa dernière sauvegarde le dit en
// nommant le verrou, et finit en échec.
TEST_F(Comptes, EnQuittantUnVerrouQuiNeSOuvrePasEstDit)
{
    int verrou = magasinOuvertAuVerrouTenu(fs::perms(0600));
    ASSERT_GE(verrou, 0);
    Issue i = seance(ETRANGER, "1\n9\n");
    close(verrou);
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "Verrou des sauvegardes (.magasin-verrou) inaccessible à côté de "
                         "donnee/articles.txt : accès refusé\n" +
                             ECHEC_ARTICLES);
    EXPECT_EQ(lireFichier(donnee / "articles.txt"), catalogue({{10, 1, 1, 10}}));
}

// Un dossier sticky (1777), et le registre d'une autre, lisible et modifiable par tous : le
// renommage le refuserait, la sauvegarde l'écrit en place, qui garde son propriétaire.
TEST_F(Comptes, DossierStickyFichierDUneAutre)
{
    fs::permissions(donnee, fs::perms(01777));
    poser("articles.txt", catalogue({{10, 1, 1, 10}}), 0, 0, fs::perms(0644));
    poser("client.txt", registre({{1, 0}}), VENDEUSE_A.uid, VENDEUSE_A.gid, fs::perms(0666));
    ino_t avant = etat(donnee / "client.txt").st_ino;
    Issue i = seance(ETRANGER, KIOSQUE_1);
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.erreurs, "");
    EXPECT_EQ(lireFichier(donnee / "client.txt"), registre({{1, 1.00}}));
    EXPECT_EQ(etat(donnee / "client.txt").st_ino, avant);
    EXPECT_EQ(etat(donnee / "client.txt").st_uid, VENDEUSE_A.uid);
}

// Dans le dossier de groupe du magasin, un lien qu'une vendeuse a posé vers un fichier du
// responsable n'est jamais suivi par la séance du responsable : au chargement c'est un
// fichier qui ne s'ouvre pas, à la sauvegarde un échec ; rien n'est écrit, créé ni copié
// à travers lui. Un lien posé par le propriétaire du dossier, ou par celui qui lance, l'est.
class Liens : public Comptes {
  protected:
    void SetUp() override
    {
        Comptes::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_EQ(chown(donnee.c_str(), 0, GROUPE_MAGASIN), 0);
        fs::permissions(donnee, fs::perms(02770));
        prive = dossier / "prive";
        fs::create_directory(prive);
        ASSERT_EQ(chown(prive.c_str(), RESPONSABLE.uid, RESPONSABLE.gid), 0);
        fs::permissions(prive, fs::perms(0700));
        ecrireFichier(prive / "secret", "à moi\n");
        ASSERT_EQ(chown((prive / "secret").c_str(), RESPONSABLE.uid, RESPONSABLE.gid), 0);
    }

    void TearDown() override
    {
        if (!misDeCote.empty()) { // donnee remis à sa place, pour le nettoyage
            fs::remove_all(donnee);
            fs::rename(misDeCote, donnee);
        }
        Comptes::TearDown();
    }

    // Un fichier au contenu donné dans un sous-dossier de groupe du magasin (root, groupe du
    // magasin, 02770 ; le fichier 0660), créé s'il manque ; rend son chemin.
    fs::path poserEnGroupe(const char* sousDossier, const char* nom, const std::string& contenu)
    {
        fs::path dans = dossier / sousDossier;
        fs::create_directory(dans);
        EXPECT_EQ(chown(dans.c_str(), 0, GROUPE_MAGASIN), 0);
        fs::permissions(dans, fs::perms(02770));
        ecrireFichier(dans / nom, contenu);
        EXPECT_EQ(chown((dans / nom).c_str(), 0, GROUPE_MAGASIN), 0);
        fs::permissions(dans / nom, fs::perms(0660));
        return dans / nom;
    }

    void planter(const char* nom, const fs::path& cible, const Compte& par)
    {
        fs::create_symlink(cible, donnee / nom);
        ASSERT_EQ(lchown((donnee / nom).c_str(), par.uid, par.gid), 0);
    }

    // La séance du responsable, arrêtée juste avant sa rang-ième ouverture d'un fichier nom.
    Processus arreteeAvant(const char* nom, const std::string& entree, int rang = 1)
    {
        Processus p = lancer(
            dossier, {.compte = RESPONSABLE,
                      .environnement = avecCale({{"MAGASIN_ARRET_OUVERTURE", nom},
                                                 {"MAGASIN_ARRET_RANG", std::to_string(rang)}})});
        ecrire(p, entree);
        return p;
    }

    // Une vendeuse met donnee de côté (en ailleurs) et pose à sa place un lien vers le dossier
    // privé du responsable ; puis la séance p reprend.
    void echangerDonnee(const Processus& p, const fs::path& ailleurs)
    {
        fs::rename(donnee, ailleurs);
        misDeCote = ailleurs;
        fs::create_directory_symlink(prive, donnee);
        ASSERT_EQ(lchown(donnee.c_str(), VENDEUSE_A.uid, VENDEUSE_A.gid), 0);
        kill(p.pid, SIGCONT);
    }

    fs::path prive;
    fs::path misDeCote;
};

// Un journal que le responsable a fait lien vers un dossier d'archives, à lui, est suivi
// comme les fichiers de données : la commande y est ajoutée, le compteur à côté d'elle, et le
// lien reste un lien.
TEST_F(Liens, UnJournalLienDuCompteQuiLanceEstSuivi)
{
    poser("articles.txt", catalogue({{10, 1, 1, 10}}), 0, GROUPE_MAGASIN, fs::perms(0660));
    poser("client.txt", registre({{1, 0}}), 0, GROUPE_MAGASIN, fs::perms(0660));
    fs::path archives = dossier / "archives";
    fs::create_directory(archives);
    ASSERT_EQ(chown(archives.c_str(), RESPONSABLE.uid, RESPONSABLE.gid), 0);
    planter("commandes.txt", archives / "2027.txt", RESPONSABLE);
    Issue i = seance(RESPONSABLE, KIOSQUE_1);
    EXPECT_EQ(i.statut, 0) << i.erreurs;
    EXPECT_EQ(i.erreurs, "");
    EXPECT_TRUE(fs::is_symlink(donnee / "commandes.txt"));
    EXPECT_TRUE(
        sansChaine(lireFichier(archives / "2027.txt")).starts_with(PREMIERE_LIGNE_JOURNAL + "1 "))
        << lireFichier(archives / "2027.txt");
    EXPECT_EQ(lireFichier(archives / "commandes.numero"), "1\n");
}

TEST_F(Liens, UnLienPlanteParUnAutreCompteNEstPasSuivi)
{
    planter("articles.txt", prive / "secret", VENDEUSE_A);
    planter("client.txt", prive / "absent", VENDEUSE_A);
    Issue i = seance(RESPONSABLE, "1\n8\n5\n9\n");
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs,
              "fopen: Permission denied\nfopen: Permission denied\n" +
                  nonEnregistre("Inscription du client 5", "client.txt", "accès refusé") +
                  "\n Problème ouverture ficher\nfopen: Permission denied\n");
    EXPECT_TRUE(i.sortie.ends_with("Vous choisissez: Au revoir !\n")) << i.sortie;
    EXPECT_EQ(lireFichier(prive / "secret"), "à moi\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(prive / "absent")));
    EXPECT_EQ(listerDossier(donnee), (std::vector<std::string>{"articles.txt", "client.txt"}));
    EXPECT_EQ(listerDossier(prive), std::vector<std::string>{"secret"});
    EXPECT_TRUE(fs::is_symlink(donnee / "articles.txt"));
}

// Le dossier donnee lui-même, un lien qu'une vendeuse a posé dans le dossier de groupe du
// magasin vers un dossier du responsable, n'est pas suivi : rien n'y est lu ni écrit.
TEST_F(Liens, UnDossierDonneePlanteParUnAutreCompteNEstPasSuivi)
{
    fs::permissions(donnee, fs::perms(0755));
    fs::remove_all(donnee);
    ASSERT_EQ(chown(dossier.c_str(), 0, GROUPE_MAGASIN), 0);
    fs::permissions(dossier, fs::perms(02770));
    ecrireFichier(prive / "client.txt", registre({{1, 0}}));
    ASSERT_EQ(chown((prive / "client.txt").c_str(), RESPONSABLE.uid, RESPONSABLE.gid), 0);
    fs::create_directory_symlink(prive, donnee);
    ASSERT_EQ(lchown(donnee.c_str(), VENDEUSE_A.uid, VENDEUSE_A.gid), 0);
    Issue i = seance(RESPONSABLE, "1\n8\n5\n9\n");
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs,
              "fopen: Permission denied\nfopen: Permission denied\n" +
                  nonEnregistre("Inscription du client 5", "client.txt", "accès refusé") +
                  "\n Problème ouverture ficher\nfopen: Permission denied\n");
    EXPECT_EQ(lireFichier(prive / "client.txt"), registre({{1, 0}}));
    EXPECT_EQ(listerDossier(prive), (std::vector<std::string>{"client.txt", "secret"}));
    fs::remove(donnee);
    fs::create_directory(donnee);
}

// Un lien permis (celui du propriétaire du dossier, vers un registre partagé) dont le chemin
// passe par un dossier où le groupe écrit : une vendeuse y a remplacé un dossier par un lien
// vers le sien, où son propre lien mène au fichier privé du responsable. La règle vaut pour
// chaque lien du chemin : rien n'est lu, écrit ni copié à travers elle.
TEST_F(Liens, UnLienSurLeCheminDUnLienSuitLaRegle)
{
    ASSERT_EQ(chown(donnee.c_str(), VENDEUR_B.uid, GROUPE_MAGASIN), 0);
    fs::permissions(donnee, fs::perms(02770));
    fs::path partage = dossier / "partage";
    fs::create_directory(partage);
    ASSERT_EQ(chown(partage.c_str(), 0, GROUPE_MAGASIN), 0);
    fs::permissions(partage, fs::perms(02770));
    fs::path a = dossier / "a";
    fs::create_directory(a);
    ASSERT_EQ(chown(a.c_str(), VENDEUSE_A.uid, VENDEUSE_A.gid), 0);
    fs::permissions(a, fs::perms(0755));
    fs::create_symlink(prive / "secret", a / "registre");
    ASSERT_EQ(lchown((a / "registre").c_str(), VENDEUSE_A.uid, VENDEUSE_A.gid), 0);
    fs::create_directory_symlink(a, partage / "sous");
    ASSERT_EQ(lchown((partage / "sous").c_str(), VENDEUSE_A.uid, VENDEUSE_A.gid), 0);
    planter("client.txt", partage / "sous" / "registre", VENDEUR_B);
    Issue i = seance(RESPONSABLE, "1\n8\n5\n9\n");
    EXPECT_EQ(i.statut, 1);
    EXPECT_TRUE(i.erreurs.starts_with("fopen: No such file or directory\n"
                                      "fopen: Permission denied\n"))
        << i.erreurs;
    EXPECT_EQ(lireFichier(prive / "secret"), "à moi\n");
    EXPECT_EQ(listerDossier(prive), std::vector<std::string>{"secret"});
    EXPECT_EQ(listerDossier(a), std::vector<std::string>{"registre"});
    EXPECT_EQ(listerDossier(donnee), (std::vector<std::string>{"articles.txt", "client.txt"}));
}

// Le dossier donnee échangé par une vendeuse contre un lien vers un dossier privé du
// responsable, une fois que la séance du responsable l'a trouvé et juste avant qu'elle y
// prenne le verrou : la sauvegarde (verrou, relecture, temporaire, renommage) se fait
// entière dans le dossier trouvé, et rien n'est créé ni écrit à travers le lien.
TEST_F(Liens, UnDossierDonneeEchangeApresCoupNeDetourneRien)
{
    ASSERT_EQ(chown(dossier.c_str(), 0, GROUPE_MAGASIN), 0);
    fs::permissions(dossier, fs::perms(02770));
    poser("articles.txt", catalogue({{10, 1, 1, 10}}), 0, GROUPE_MAGASIN, fs::perms(0660));
    const std::string ancien = registre({{1, 0}}) + "illisible\n"; // gardé en .bak
    poser("client.txt", ancien, 0, GROUPE_MAGASIN, fs::perms(0660));
    Processus p = arreteeAvant(FICHIER_VERROU, "1\n8\n5\n9\n");
    ASSERT_TRUE(attendreArret(p)) << p.erreursRecues;
    fs::path trouve = dossier / "ancien";
    echangerDonnee(p, trouve);
    EXPECT_EQ(finir(p), 1) << p.erreursRecues;
    // En quittant, le lien lui-même n'est pas suivi : le catalogue ne se relit plus.
    EXPECT_EQ(p.erreursRecues, illisible("client.txt", 2) + ECHEC_ARTICLES +
                                   copieBak("client.txt") + "fopen: Permission denied\n");
    EXPECT_EQ(listerDossier(prive), std::vector<std::string>{"secret"});
    EXPECT_FALSE(fs::exists(fs::symlink_status(prive / FICHIER_VERROU)));
    EXPECT_EQ(lireFichier(trouve / "client.txt"), registre({{1, 0}, {5, 0}}));
    EXPECT_EQ(lireFichier(trouve / "client.txt.bak"), ancien);
    EXPECT_EQ(listerDossier(trouve),
              (std::vector<std::string>{"articles.txt", "client.txt", "client.txt.bak"}));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(trouve / FICHIER_VERROU)));
}

// Le registre gardé un dossier plus haut (donnee/client.txt -> ../commun/client.txt) : une
// vendeuse déplace donnee dans un dossier à elle, où « commun » est son lien vers le dossier
// privé du responsable, au moment où la sauvegarde va remonter par « .. ». La sauvegarde
// échoue en le disant ; ni le dossier privé ni le registre commun ne changent.
TEST_F(Liens, UnDonneeDeplaceAvantSonParentNeMenePasAilleurs)
{
    ASSERT_EQ(chown(dossier.c_str(), 0, GROUPE_MAGASIN), 0);
    fs::permissions(dossier, fs::perms(02770));
    fs::path commun = poserEnGroupe("commun", "client.txt", registre({{1, 0}})).parent_path();
    poser("articles.txt", catalogue({{10, 1, 1, 10}}), 0, GROUPE_MAGASIN, fs::perms(0660));
    planter("client.txt", "../commun/client.txt", RESPONSABLE);
    fs::path piege = dossier / "piege";
    fs::create_directory(piege);
    fs::create_directory_symlink(prive, piege / "commun");
    ASSERT_EQ(lchown((piege / "commun").c_str(), VENDEUSE_A.uid, VENDEUSE_A.gid), 0);
    ASSERT_EQ(chown(piege.c_str(), VENDEUSE_A.uid, VENDEUSE_A.gid), 0);
    fs::permissions(piege, fs::perms(0755));
    // Le chargement remonte une première fois ; la sauvegarde du client 5, la deuxième.
    Processus p = arreteeAvant("..", "1\n8\n5\n9\n", 2);
    ASSERT_TRUE(attendreArret(p)) << p.erreursRecues;
    fs::rename(donnee, piege / "donnee");
    misDeCote = piege / "donnee";
    kill(p.pid, SIGCONT);
    EXPECT_EQ(finir(p), 0) << p.erreursRecues; // en quittant, dans un donnee/ neuf
    EXPECT_EQ(p.erreursRecues, nonEnregistre("Inscription du client 5", "client.txt",
                                             "Resource temporarily unavailable"));
    EXPECT_EQ(listerDossier(prive), std::vector<std::string>{"secret"});
    EXPECT_FALSE(fs::exists(fs::symlink_status(prive / FICHIER_VERROU)));
    EXPECT_EQ(lireFichier(commun / "client.txt"), registre({{1, 0}}));
}

// Le dossier donnee tout juste créé par la première sauvegarde, échangé par une vendeuse
// contre un lien vers le dossier privé du responsable avant qu'il reçoive ses droits : le
// dossier privé garde les siens, et la sauvegarde ne suit pas le lien.
TEST_F(Liens, UnDossierDonneeEchangeALaCreationGardeLesDroitsDuPrive)
{
    fs::permissions(donnee, fs::perms(0755));
    fs::remove_all(donnee);
    ASSERT_EQ(chown(dossier.c_str(), 0, GROUPE_MAGASIN), 0);
    fs::permissions(dossier, fs::perms(02770));
    Processus p = arreteeAvant("donnee", "1\n5\n7\n1\n1\n1\n9\n");
    ASSERT_TRUE(attendreArret(p)) << p.erreursRecues;
    echangerDonnee(p, dossier / "cree");
    EXPECT_EQ(finir(p), 1) << p.erreursRecues;
    EXPECT_EQ(p.erreursRecues,
              "Pas de dossier donnee/ ici : il sera créé à la première sauvegarde.\n"
              "fopen: No such file or directory\nfopen: No such file or directory\n" +
                  nonEnregistre("Ajout de l'article 7", "articles.txt", "accès refusé") +
                  ECHEC_ARTICLES);
    EXPECT_EQ(fs::status(prive).permissions(), fs::perms(0700));
    EXPECT_EQ(listerDossier(prive), std::vector<std::string>{"secret"});
    EXPECT_FALSE(fs::exists(fs::symlink_status(prive / FICHIER_VERROU)));
}

TEST_F(Liens, UnLienDuProprietaireDuDossierDeRootOuDeSoiEstSuivi)
{
    ASSERT_EQ(chown(donnee.c_str(), VENDEUR_B.uid, GROUPE_MAGASIN), 0);
    fs::permissions(donnee, fs::perms(02770));
    fs::path partage = poserEnGroupe("partage", "registre", registre({{1, 0}})).parent_path();
    planter("client.txt", partage / "registre", VENDEUR_B);
    planter("articles.txt", prive / "catalogue", RESPONSABLE);
    Issue i = seance(RESPONSABLE, "1\n5\n7\n1\n1\n1\n8\n5\n9\n");
    EXPECT_EQ(i.statut, 0) << i.erreurs;
    EXPECT_EQ(i.erreurs, "fopen: No such file or directory\n");
    EXPECT_EQ(lireFichier(partage / "registre"), registre({{1, 0.00}, {5, 0.00}}));
    EXPECT_EQ(lireFichier(prive / "catalogue"), "\t 7\t  1.00\t 1.00\t 1.00\n");

    fs::remove(donnee / "articles.txt");
    ecrireFichier(partage / "catalogue", catalogue({{8, 1, 1, 1}}));
    ASSERT_EQ(chown((partage / "catalogue").c_str(), 0, GROUPE_MAGASIN), 0);
    fs::permissions(partage / "catalogue", fs::perms(0660));
    planter("articles.txt", partage / "catalogue", {0, 0, {}});
    i = seance(RESPONSABLE, "1\n9\n");
    EXPECT_EQ(i.statut, 0) << i.erreurs;
    EXPECT_EQ(i.erreurs, "");
    EXPECT_EQ(lireFichier(partage / "catalogue"), "\t 8\t  1.00\t 1.00\t 1.00\n");
}

} // namespace
