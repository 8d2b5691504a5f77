// Un dossier de magasin partagé entre plusieurs comptes Unix : groupe et droits gardés,
// dossier en lecture seule, fichier protégé en écriture. Chaque séance tourne sous un autre
// compte (setpriv), ce que seul root peut faire.
#include "processus.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr unsigned GROUPE_MAGASIN = 4300;
const Compte VENDEUSE_A = {4301, 4301, {GROUPE_MAGASIN}};
const Compte VENDEUR_B = {4302, 4302, {GROUPE_MAGASIN}};
const Compte ETRANGER = {4303, 4303, {}};

const std::string KIOSQUE_1 = "2\n1\n0\n100\n100\n2\n10\n1\n9\n0\n"; // crédit de 1

struct Issue {
    int statut;
    std::string sortie;
    std::string erreurs;
};

class Comptes : public testing::Test {
  protected:
    void SetUp() override
    {
        if (!autresComptesPossibles()) {
            GTEST_SKIP() << "il faut être root, avec setpriv (util-linux), pour lancer le "
                            "programme sous d'autres comptes";
        }
        dossier = nouveauDossier();
        fs::permissions(dossier, fs::perms(0755));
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

    fs::path dossier;
    fs::path donnee;
};

// Le registre remplacé par un vendeur qui ne peut pas en garder le propriétaire en garde le
// groupe et les droits : l'autre vendeuse du groupe le lit et l'enregistre à son tour.
TEST_F(Comptes, LeGroupeEtLesDroitsSontGardes)
{
    ASSERT_EQ(chown(donnee.c_str(), 0, GROUPE_MAGASIN), 0);
    fs::permissions(donnee, fs::perms(0770));
    poser("articles.txt", "10 1 1 10\n", VENDEUSE_A.uid, GROUPE_MAGASIN, fs::perms(0660));
    poser("client.txt", "1 0 0\n", VENDEUSE_A.uid, GROUPE_MAGASIN, fs::perms(0660));

    Issue b = seance(VENDEUR_B, KIOSQUE_1);
    EXPECT_EQ(b.statut, 0);
    EXPECT_EQ(b.erreurs, "");
    struct stat e = etat(donnee / "client.txt");
    EXPECT_EQ(e.st_gid, GROUPE_MAGASIN);
    EXPECT_EQ(e.st_mode & 07777, 0660U);

    Issue a = seance(VENDEUSE_A, KIOSQUE_1);
    EXPECT_EQ(a.statut, 0);
    EXPECT_EQ(a.erreurs, "");
    EXPECT_EQ(lireFichier(donnee / "client.txt"), "1 2.00 0\n");
}

// Un dossier en lecture seule dont les fichiers s'écrivent : la sauvegarde réécrit le
// fichier en place, sous le verrou, et n'y laisse rien d'autre.
TEST_F(Comptes, DossierEnLectureSeuleFichiersEnPlace)
{
    poser("articles.txt", "10 1 1 10\n", 0, 0, fs::perms(0666));
    poser("client.txt", "1 0 0\n", 0, 0, fs::perms(0666));
    fs::permissions(donnee, fs::perms(0555));
    ino_t avant = etat(donnee / "client.txt").st_ino;
    Issue i = seance(ETRANGER, KIOSQUE_1);
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(i.erreurs, "");
    EXPECT_EQ(lireFichier(donnee / "client.txt"), "1 1.00 0\n");
    EXPECT_EQ(etat(donnee / "client.txt").st_ino, avant);

    i = seance(ETRANGER, "1\n5\n20\n2\n2\n2\n9\n");
    EXPECT_EQ(i.statut, 0);
    EXPECT_EQ(lireFichier(donnee / "articles.txt"),
              "\t 10\t  1.00\t 1.00\t 10.00\n\t 20\t  2.00\t 2.00\t 2.00\n");
    EXPECT_EQ(listerDossier(donnee), (std::vector<std::string>{"articles.txt", "client.txt"}));
}

// Un fichier que ce compte ne peut pas ouvrir en écriture n'est jamais remplacé, même dans
// un dossier où il pourrait l'être : la sauvegarde échoue avec le rapport du fichier.
TEST_F(Comptes, UnFichierProtegeNEstJamaisRemplace)
{
    fs::permissions(donnee, fs::perms(0777));
    poser("articles.txt", "10 1 1 10\n", 0, 0, fs::perms(0444));
    poser("client.txt", "1 0 0\n", 0, 0, fs::perms(0444));
    Issue i = seance(ETRANGER, KIOSQUE_1);
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "fopen: Permission denied\n");
    EXPECT_FALSE(i.sortie.find("Le montant a été déduit") != std::string::npos);
    EXPECT_EQ(lireFichier(donnee / "client.txt"), "1 0 0\n");

    i = seance(ETRANGER, "1\n5\n20\n2\n2\n2\n9\n");
    EXPECT_EQ(i.statut, 1);
    EXPECT_EQ(i.erreurs, "\n Problème ouverture ficher\n");
    EXPECT_EQ(lireFichier(donnee / "articles.txt"), "10 1 1 10\n");
    EXPECT_EQ(listerDossier(donnee), (std::vector<std::string>{"articles.txt", "client.txt"}));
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

} // namespace
