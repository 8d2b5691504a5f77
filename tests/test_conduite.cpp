// Séances conduites par un autre processus à travers des tubes, sans terminal : chaque
// réponse n'est envoyée qu'une fois l'invite affichée, ce qui échoue si une invite reste
// dans un tampon pendant que le programme attend.
#include "processus.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class Conduite : public testing::Test {
  protected:
    void SetUp() override
    {
        dossier = nouveauDossier();
        fs::remove(dossier / "donnee");
        fs::copy(fs::path(MAGASIN_EXEMPLE), dossier / "donnee");
        p = lancer(dossier);
    }

    void TearDown() override
    {
        if (p.pid > 0) {
            tuer(p);
        }
        fs::remove_all(dossier);
    }

    // Attend l'invite, puis seulement répond : une invite restée en tampon pendant que le
    // programme attend fait échouer le test.
    void echanger(const std::string& invite, const std::string& reponse)
    {
        if (HasFatalFailure()) {
            return; // la conversation est déjà rompue
        }
        ASSERT_TRUE(attendre(p, invite)) << "invite attendue : " << invite << "\nreçu : " << p.recu;
        ASSERT_TRUE(ecrire(p, reponse + "\n"));
    }

    // Ferme l'entrée après la dernière ligne attendue et attend la fin du programme.
    int terminer(const std::string& derniereLigne)
    {
        EXPECT_TRUE(attendre(p, derniereLigne)) << p.recu;
        return finir(p);
    }

    std::string lire(const char* nom) { return lireFichier(dossier / "donnee" / nom); }

    fs::path dossier;
    Processus p;
};

TEST_F(Conduite, SeanceClientComplete)
{
    echanger(CHOIX_INTERFACE, "2");
    echanger(NUMERO, "2");
    echanger("(1 pour Oui, 0 pour Non) : ", "1");
    echanger("Entrez le budget à ne pas dépasser : ", "100");
    echanger("Veuillez saisir la taille disponible du véhicule (en litres) : ", "200");
    echanger("Veuillez saisir la charge maximale autorisée (en kg) : ", "80");
    echanger(MENU, "2");
    echanger(REF, "101");
    echanger(QTE, "2");
    echanger(MENU, "2");
    echanger(REF, "109");
    echanger(QTE, "3");
    echanger(MENU, "1");
    echanger(MENU, "4");
    echanger(REF, "109");
    echanger(QTE, "1");
    echanger(MENU, "3");
    echanger("Entrez la référence de l'article à supprimer : ", "101");
    echanger(MENU, "1");
    echanger(MENU, "9");
    echanger(QUESTION_CAISSE, "1");
    echanger(MONTANT, "5");
    EXPECT_EQ(terminer("Le montant a été déduit de votre cagnotte.\nAu revoir !\n"), 0);
    EXPECT_NE(p.recu.find(CONTENU + "109 \n"), std::string::npos);
    // 12,50 + 1,78 + 2,097 - 5 : 11,377 arrondi à 11,38.
    EXPECT_EQ(lire("client.txt"),
              registre({{1, 0.00}, {2, 11.38}, {3, 3.20, 1}, {4, 48.75}, {5, 0.00, 2}}));
}

TEST_F(Conduite, SeanceResponsableComplete)
{
    echanger(CHOIX_INTERFACE, "1");
    echanger(MENU, "1");
    echanger(MENU, "5");
    echanger(QUESTION_REF_AJOUT, "200");
    echanger("\t Entrez le poids du nouveau produit\n", "1.5");
    echanger("\t Entrez le volume du nouveau produit\n", "2");
    echanger("\t Entrez le prix du nouveau produit\n", "3");
    echanger(MENU, "7");
    echanger(QUESTION_REF_MODIFICATION, "200");
    echanger("\t Quel est le nouveau poids à entrer ?\n", "2.5");
    echanger("\t Quel est le nouveau volume à entrer ?\n", "3.5");
    echanger("\t Quel est le nouveau prix à entrer ?\n", "4.5");
    echanger(MENU, "6");
    echanger(SUPPRESSION, "101");
    echanger(MENU, "8");
    echanger("\t Veuillez entrer le numéro du nouveau client\n", "9");
    echanger(MENU, "4");
    echanger(MENU, "9");
    EXPECT_EQ(terminer("Sauvegarde des clients effectuée.\nAu revoir !\n"), 0);
    std::string articles = lire("articles.txt");
    EXPECT_TRUE(articles.starts_with("\t 102\t  35.00\t 22.00\t 4.50\n")) << articles;
    EXPECT_TRUE(articles.ends_with("\t 200\t  2.50\t 3.50\t 4.50\n")) << articles;
    EXPECT_TRUE(lire("client.txt").ends_with(registre({{5, 0.00, 2}, {9, 0.00}})));
}

// -C et --dossier : le programme travaille dans le dossier donné, comme s'il y était lancé.
TEST(Dossier, LOptionCTravailleDansLeDossierDonne)
{
    fs::path dossier = nouveauDossier();
    fs::create_directories(dossier / "boutique" / "donnee");
    ecrireFichier(dossier / "boutique" / "donnee" / "articles.txt", catalogue({{1, 1, 1, 1}}));
    for (const std::vector<std::string>& options : {std::vector<std::string>{"-C", "boutique"},
                                                    {"--dossier=boutique"},
                                                    {"--dossier", "boutique", "--responsable"},
                                                    {"-Cboutique"}}) {
        Processus p = lancer(dossier, {.arguments = options});
        ecrire(p, options.back() == "--responsable" ? "5\n2\n2\n2\n2\n9\n" : "1\n9\n");
        EXPECT_EQ(finir(p), 0) << p.erreursRecues;
    }
    EXPECT_EQ(lireFichier(dossier / "boutique" / "donnee" / "articles.txt"),
              "\t 1\t  1.00\t 1.00\t 1.00\n\t 2\t  2.00\t 2.00\t 2.00\n");
    EXPECT_TRUE(fs::is_empty(dossier / "donnee"));
    fs::remove_all(dossier);
}

} // namespace
