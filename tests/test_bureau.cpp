// Un bureau laissé ouvert toute la journée, des kiosques à côté : chaque changement du
// responsable est dans son fichier avant l'invite suivante, et ses consultations montrent
// les fichiers tels qu'ils sont.
#include "processus.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace fs = std::filesystem;

namespace {

const Article A10 = {10, 1, 2, 10};
const Article A20 = {20, 3, 4, 20};
const std::string CATALOGUE = catalogue({A10, A20});
const std::string REGISTRE = registre({{4, 2.10}});

class Bureau : public testing::Test {
  protected:
    void SetUp() override
    {
        dossier = nouveauDossier();
        poser("articles.txt", CATALOGUE);
        poser("client.txt", REGISTRE);
        bureau = lancer(dossier);
        ecrire(bureau, "1\n");
        ASSERT_TRUE(attendre(bureau, MENU)) << bureau.recu;
    }
    void TearDown() override { fs::remove_all(dossier); }

    void poser(const char* nom, const std::string& contenu)
    {
        ecrireFichier(dossier / "donnee" / nom, contenu);
    }
    std::string contenu(const char* nom) { return lireFichier(dossier / "donnee" / nom); }

    // Une réponse au bureau, puis son menu suivant : le changement est alors enregistré.
    void saisir(const std::string& reponses)
    {
        ASSERT_TRUE(ecrire(bureau, reponses));
        ASSERT_TRUE(attendre(bureau, MENU)) << bureau.recu;
    }

    // Ce que le dernier choix a affiché, entre le menu qui l'a demandé et le suivant.
    std::string dernierAffichage()
    {
        const std::string& r = bureau.recu;
        std::size_t fin = r.rfind("\n+-------------+\n|| Bonjour");
        std::size_t debut = r.rfind(MENU, fin) + MENU.size();
        return r.substr(debut, fin - debut);
    }

    // Une séance de client entière, à côté du bureau.
    Processus kiosque(const std::string& entree)
    {
        Processus p = lancer(dossier);
        ecrire(p, entree);
        return p;
    }

    fs::path dossier;
    Processus bureau;
};

// Le bureau inscrit un client et change le catalogue : chaque changement est dans le fichier
// avant l'invite suivante ; un kiosque sert aussitôt ce client et lui vend le nouvel
// article ; la liste du bureau montre ensuite sa nouvelle cagnotte.
TEST_F(Bureau, ChaqueChangementEstEnregistreAvantLInviteSuivante)
{
    saisir("8\n6\n");
    EXPECT_EQ(contenu("client.txt"), REGISTRE + registre({{6, 0.00}}));
    saisir("5\n40\n1\n2\n50\n");
    EXPECT_EQ(contenu("articles.txt"), CATALOGUE + catalogue({{40, 1, 2, 50}}));
    saisir("7\n20\n5\n6\n7\n");
    saisir("6\n10\n");
    const std::string final = catalogue({{20, 5, 6, 7}, {40, 1, 2, 50}});
    EXPECT_EQ(contenu("articles.txt"), final);

    Processus client = kiosque("2\n6\n0\n100\n100\n2\n40\n1\n9\n0\n");
    EXPECT_EQ(finir(client), 0);
    EXPECT_TRUE(client.recu.ends_with(QUESTION_CAISSE + AU_REVOIR)) << client.recu;
    EXPECT_EQ(contenu("client.txt"), REGISTRE + registre({{6, 5.00}}));

    saisir("4\n");
    EXPECT_EQ(dernierAffichage(), "\t Liste des clients\n\t NumClient\t Cagnotte\t Etat\n"
                                  "\t 4\t\t 2.10\t\t 0\n\n\t 6\t\t 5.00\t\t 0\n\n"
                                  "\t Fin de la liste !\n");
    ASSERT_TRUE(ecrire(bureau, "9\n"));
    EXPECT_EQ(finir(bureau), 0);
    EXPECT_TRUE(bureau.recu.ends_with(MENU + FIN_RESP_INSCRITS)) << bureau.recu;
    EXPECT_EQ(bureau.erreursRecues, "");
    EXPECT_EQ(contenu("articles.txt"), final);
    EXPECT_EQ(contenu("client.txt"), REGISTRE + registre({{6, 5.00}}));
}

// Les consultations montrent les fichiers tels qu'ils sont, avec ce que le bureau n'a pas
// pu enregistrer par-dessus ; un fichier qui ne se lit plus laisse voir la table du bureau.
TEST_F(Bureau, LesConsultationsMontrentLesFichiersActuels)
{
    poser("client.txt", REGISTRE + registre({{9, 6.60, 1}}));
    saisir("3\n9\n");
    EXPECT_EQ(dernierAffichage(), "\tVeuillez entrer le numéro du client à rechercher\n"
                                  "\t NumClient\t Cagnotte\t Etat\n\t 9\t\t 6.60\t 1\n\n");
    poser("articles.txt", CATALOGUE + catalogue({{30, 1, 2, 3}}));
    saisir("2\n30\n");
    EXPECT_EQ(dernierAffichage(),
              CHERCHER_ARTICLE + "\t Ref\t Poids\t Volume\t Prix\n\t 30\t 1.00\t 2.00\t  3.00\n\n");

    // Un article ajouté ailleurs, puis une modification au bureau : sa sauvegarde porte les
    // deux, et la liste montre ce qu'elle a écrit.
    poser("articles.txt", contenu("articles.txt") + catalogue({{35, 1.5, 2.5, 3.5}}));
    saisir("7\n20\n3\n4\n21\n");
    const std::string entete = "\t Liste des articles\n\n\t Ref\t Poids\t Volume\t Prix\n";
    const std::string quatre =
        listeArticles({A10, {20, 3, 4, 21}, {30, 1, 2, 3}, {35, 1.5, 2.5, 3.5}});
    saisir("1\n");
    EXPECT_EQ(dernierAffichage(), entete + quatre);

    // Catalogue devenu dossier : l'ajout ne s'enregistre pas et reste en attente, ce que la
    // liste de la table du bureau dit ; quand le fichier revient, le choix suivant y porte
    // l'ajout, avant de le lister.
    fs::remove(dossier / "donnee" / "articles.txt");
    fs::create_directory(dossier / "donnee" / "articles.txt");
    saisir("5\n50\n1\n2\n3\n");
    const std::string ajout = listeArticles({{50, 1, 2, 3}});
    saisir("1\n");
    EXPECT_EQ(dernierAffichage(),
              entete + quatre + "\t 50\t  1.00\t  2.00\t  3.00\t(en attente)\n\n");
    fs::remove(dossier / "donnee" / "articles.txt");
    poser("articles.txt", catalogue({{60, 4, 5, 6}}));
    saisir("1\n");
    EXPECT_EQ(dernierAffichage(), entete + listeArticles({{60, 4, 5, 6}}) + ajout);
    EXPECT_EQ(contenu("articles.txt"), catalogue({{60, 4, 5, 6}, {50, 1, 2, 3}}));
    ASSERT_TRUE(ecrire(bureau, "9\n"));
    EXPECT_EQ(finir(bureau), 0);
    // L'échec est dit aussitôt, une fois, et la reprise quand le fichier la prend.
    EXPECT_EQ(bureau.erreursRecues,
              nonEnregistre("Ajout de l'article 50", "articles.txt", "Is a directory") +
                  reprise("articles.txt"));
    EXPECT_EQ(contenu("articles.txt"), catalogue({{60, 4, 5, 6}, {50, 1, 2, 3}}));
}

// Ctrl-C ou kill -9 au bureau : tout ce qui a été tapé jusque-là est dans les fichiers.
TEST_F(Bureau, UneInterruptionNePerdRien)
{
    for (int signal : {SIGINT, SIGKILL}) {
        std::string ref = signal == SIGINT ? "41" : "42";
        saisir("5\n" + ref + "\n1\n2\n3\n");
        saisir("8\n" + ref + "\n");
        kill(bureau.pid, signal);
        EXPECT_EQ(finir(bureau), 128 + signal);
        EXPECT_NE(contenu("articles.txt").find(catalogue({{std::stoi(ref), 1, 2, 3}})),
                  std::string::npos);
        EXPECT_NE(contenu("client.txt").find(ref + " 0.00 0\n"), std::string::npos);
        bureau = lancer(dossier);
        ecrire(bureau, "1\n");
        ASSERT_TRUE(attendre(bureau, MENU)) << bureau.recu;
    }
    EXPECT_EQ(contenu("client.txt"), REGISTRE + registre({{41, 0.00}, {42, 0.00}}));
}

// Un fichier lu en partie est gardé en .bak dès le premier changement, et cela n'est dit
// qu'une fois, en fin de séance ; une sauvegarde qui échoue à chaque changement n'est dite
// qu'une fois, en fin de séance, avec le statut 1.
TEST_F(Bureau, CeQueLesSauvegardesOntADireLEstEnFinDeSeance)
{
    tuer(bureau);
    poser("articles.txt", CATALOGUE + "illisible\n");
    bureau = lancer(dossier);
    ecrire(bureau, "1\n");
    ASSERT_TRUE(attendre(bureau, MENU)) << bureau.recu;
    saisir("5\n40\n1\n2\n3\n");
    EXPECT_EQ(contenu("articles.txt.bak"), CATALOGUE + "illisible\n");
    EXPECT_EQ(contenu("articles.txt"), CATALOGUE + catalogue({{40, 1, 2, 3}}));
    saisir("6\n40\n");
    fs::remove(dossier / "donnee" / "client.txt");
    fs::create_directory(dossier / "donnee" / "client.txt");
    saisir("8\n7\n");
    saisir("8\n8\n");
    ASSERT_TRUE(ecrire(bureau, "9\n"));
    EXPECT_EQ(finir(bureau), 1);
    const std::string avertissement = "Attention : donnee/articles.txt est illisible à partir de "
                                      "l'enregistrement n° 3 ; la suite du fichier est ignorée.\n";
    EXPECT_EQ(bureau.erreursRecues,
              avertissement +
                  nonEnregistre("Inscription du client 7", "client.txt", "Is a directory") +
                  nonEnregistre("Inscription du client 8", "client.txt", "Is a directory") +
                  "Ancien contenu de donnee/articles.txt conservé dans "
                  "donnee/articles.txt.bak\n"
                  "fopen: Is a directory\n");
    EXPECT_TRUE(bureau.recu.ends_with(MENU + FIN_RESP)) << bureau.recu;
    EXPECT_EQ(contenu("articles.txt"), CATALOGUE);
}

// Une liste relue d'un registre changé ailleurs montre encore les inscriptions du bureau dont
// la sauvegarde a échoué, en attente ; elles sont enregistrées dès que le registre revient.
TEST_F(Bureau, UneListeRelueGardeLesInscriptionsEnAttente)
{
    fs::remove(dossier / "donnee" / "client.txt");
    fs::create_directory(dossier / "donnee" / "client.txt");
    saisir("8\n7\n");
    saisir("3\n7\n");
    EXPECT_EQ(dernierAffichage(), "\tVeuillez entrer le numéro du client à rechercher\n" +
                                      ENTETE_CLIENTS + "\t 7\t\t 0.00\t 0\t(en attente)\n\n");
    fs::remove(dossier / "donnee" / "client.txt");
    poser("client.txt", REGISTRE + registre({{9, 6.60, 1}}));
    saisir("4\n");
    EXPECT_EQ(dernierAffichage(), "\t Liste des clients\n" + ENTETE_CLIENTS +
                                      "\t 4\t\t 2.10\t\t 0\n\n\t 9\t\t 6.60\t\t 1\n\n"
                                      "\t 7\t\t 0.00\t\t 0\n\n\t Fin de la liste !\n");
    ASSERT_TRUE(ecrire(bureau, "9\n"));
    EXPECT_EQ(finir(bureau), 0) << bureau.erreursRecues;
    EXPECT_EQ(contenu("client.txt"), REGISTRE + registre({{9, 6.60, 1}, {7, 0}}));
}

// Deux modifications d'un même article restées en attente derrière des sauvegardes ratées
// sont rejouées dans l'ordre où elles ont été faites : le fichier garde la seconde.
TEST_F(Bureau, LesModificationsEnAttenteSontRejoueesDansLOrdre)
{
    fs::remove(dossier / "donnee" / "articles.txt");
    fs::create_directory(dossier / "donnee" / "articles.txt");
    saisir("7\n10\n1\n2\n30\n");
    saisir("7\n10\n4\n5\n60\n");
    fs::remove(dossier / "donnee" / "articles.txt");
    poser("articles.txt", CATALOGUE);
    saisir("5\n70\n7\n7\n7\n");
    EXPECT_EQ(contenu("articles.txt"), catalogue({{10, 4, 5, 60}, A20, {70, 7, 7, 7}}));
    ASSERT_TRUE(ecrire(bureau, "9\n"));
    EXPECT_EQ(finir(bureau), 0) << bureau.erreursRecues;
}

// Un changement que le bureau ne peut pas enregistrer est dit aussitôt, avec sa raison, et
// la reprise l'est quand une sauvegarde suivante réussit ; rien d'autre n'est dit.
TEST_F(Bureau, UnEnregistrementRateEstDitAussitot)
{
    fs::remove(dossier / "donnee" / "articles.txt");
    fs::create_directory(dossier / "donnee" / "articles.txt");
    saisir("5\n50\n1\n2\n3\n");
    const std::string echec =
        nonEnregistre("Ajout de l'article 50", "articles.txt", "Is a directory");
    EXPECT_EQ(bureau.erreursRecues, echec); // avant même la question suivante
    fs::remove(dossier / "donnee" / "articles.txt");
    poser("articles.txt", CATALOGUE);
    saisir("6\n20\n");
    EXPECT_EQ(bureau.erreursRecues, echec + reprise("articles.txt"));
    EXPECT_EQ(contenu("articles.txt"), catalogue({A10, {50, 1, 2, 3}}));
    saisir("5\n60\n1\n2\n3\n");
    ASSERT_TRUE(ecrire(bureau, "9\n"));
    EXPECT_EQ(finir(bureau), 0);
    EXPECT_EQ(bureau.erreursRecues, echec + reprise("articles.txt"));
}

} // namespace
