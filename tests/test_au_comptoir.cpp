// Le comptoir (magasin --comptoir) conduit par son menu, à travers des tubes et sur un
// terminal : chaque étape d'une commande, la cagnotte gagnée et rendue au centime dans le
// registre, deux comptoirs à la fois, les listes, l'écran des commandes prêtes.
#include "processus.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string MENU_COMPTOIR = "||   0 : Quitter                                  ||\n"
                                  "+--------------------------------------------------+\n"
                                  "Vous choisissez: ";
const std::string NUMERO_COMMANDE = "Numéro de la commande : ";
const std::string MOYEN = "Moyen de paiement (1 carte, 2 espèces, 3 chèque) : ";
const std::string MOTIF =
    "Motif (1 client absent, 2 refus du client, 3 erreur, 4 rupture de stock) : ";
// Client 4, cagnotte 10, sous la règle de l'ajout : 83,20, dont 8,32 de crédit, 5,00 déduits.
const std::string ACHAT_4 = "4\n0\n100\n100\n2\n101\n3\n2\n102\n2\n9\n1\n5\n";
// Client 5, cagnotte 0, sous la règle du paiement : 25,00, rien de crédité en caisse.
const std::string ACHAT_5 = "5\n0\n100\n100\n2\n101\n1\n9\n0\n";

class AuComptoir : public testing::Test {
  protected:
    void SetUp() override
    {
        dossier = nouveauDossier();
        ecrireFichier(dossier / "donnee" / "articles.txt",
                      catalogue({{101, 1.5, 2, 25}, {102, 0.5, 0.3, 4.1}}));
        ecrireFichier(dossier / "donnee" / "client.txt", registre({{4, 10}, {5, 0}}));
        ASSERT_EQ(executer(ACHAT_4, {"--client"}).statut, 0);
        ASSERT_EQ(executer(ACHAT_5, {"--client", "--cagnotte=paiement"}).statut, 0);
    }
    void TearDown() override { fs::remove_all(dossier); }

    Issue executer(const std::string& entree, std::vector<std::string> arguments)
    {
        Processus p = lancer(dossier, {.arguments = std::move(arguments)});
        ecrire(p, entree);
        int statut = finir(p);
        return {statut, p.recu, p.erreursRecues};
    }
    Issue comptoir(const std::string& entree) { return executer(entree, {"--comptoir"}); }
    std::string registreLu() { return lireFichier(dossier / "donnee" / "client.txt"); }
    std::string journal() { return lireFichier(dossier / "donnee" / "commandes.txt"); }

    fs::path dossier;
};

// Le menu entier par un tube : la liste, une commande prête, remise et payée par carte (le
// ticket), l'autre par espèces sous la règle du paiement (sa cagnotte créditée alors), une
// étape hors de sa vie refusée, le détail et son duplicata, les totaux, la clôture.
TEST_F(AuComptoir, LeMenuEntierParUnTube)
{
    Issue i = comptoir("1\n3\n1\n3\n1\n4\n1\n1\n4\n2\n2\n5\n1\n3\n2\n2\n6\n7\n0\n");
    EXPECT_EQ(i.statut, 0) << i.erreurs;
    EXPECT_EQ(i.erreurs, "");
    const std::string& s = i.sortie;
    EXPECT_NE(s.find("Commandes à servir :\n  n° 1, "), std::string::npos) << s;
    EXPECT_NE(s.find(", client 4, à encaisser 78,20 €, reçue, attend depuis 0 min\n  n° 2, "),
              std::string::npos)
        << s;
    EXPECT_NE(s.find(NUMERO_COMMANDE + "Commande n° 1 prête.\n"), std::string::npos) << s;
    EXPECT_NE(s.find(NUMERO_COMMANDE +
                     "La commande n° 1 est prête : elle ne peut pas être marquée prête.\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("Cagnotte déduite : 5,00 €\nEncaissé : 78,20 € (carte)\nCagnotte gagnée : "
                     "8,32 €\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("Encaissé : 25,00 € (espèces)\nCagnotte gagnée : 2,50 €\n"), std::string::npos)
        << s;
    EXPECT_NE(s.find(MOTIF + "La commande n° 1 est remise : elle ne peut pas être annulée.\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("Commande n° 2 du "), std::string::npos) << s;
    EXPECT_NE(s.find("  À charger : 1,50 kg, 2,00 l\n"), std::string::npos) << s;
    EXPECT_NE(s.find("----------------------------------------\nDUPLICATA\nCommande n° 2 du "),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("  Commandes : 2, total 108,20 €\n  Encaissé : 103,20 € (carte 78,20 €, "
                     "espèces 25,00 €, chèque 0,00 €)\n  Annulé : 0 commande, 0,00 €\n  Reste "
                     "à encaisser : 0,00 €\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find(" : 2 commandes, total 108,20 €, cagnotte déduite 5,00 €, encaissé "
                     "103,20 €, annulé 0,00 € ; total perpétuel 108,20 €.\n"),
              std::string::npos)
        << s;
    EXPECT_TRUE(s.ends_with(MENU_COMPTOIR + "Au revoir !\n")) << s;
    // 10 + 8,32 - 5,00 à la caisse ; 0 + 2,50 au comptoir.
    EXPECT_EQ(registreLu(), registre({{4, 13.32F}, {5, 2.5F}}));
    EXPECT_EQ(executer("", {"--verifier"}).statut, 0);
}

// Une annulation rend la déduction et reprend le crédit gagné : la cagnotte revient au
// centime à ce qu'elle était ; le total annulé est aux annulés du jour, hors du perpétuel.
TEST_F(AuComptoir, UneAnnulationRendLaCagnotte)
{
    Issue i = comptoir("5\n1\n1\n5\n2\n4\n6\n0\n");
    EXPECT_EQ(i.statut, 0) << i.erreurs;
    EXPECT_NE(i.sortie.find("Commande n° 1 annulée (client absent) : cagnotte rendue 5,00 €, "
                            "crédit repris 8,32 €.\n"),
              std::string::npos)
        << i.sortie;
    EXPECT_NE(i.sortie.find("Commande n° 2 annulée (rupture de stock) : cagnotte rendue 0,00 €, "
                            "crédit repris 0,00 €.\n"),
              std::string::npos)
        << i.sortie;
    EXPECT_NE(i.sortie.find("  Annulé : 2 commandes, 108,20 €\n  Reste à encaisser : 0,00 €\n"),
              std::string::npos)
        << i.sortie;
    EXPECT_EQ(registreLu(), registre({{4, 10}, {5, 0}}));
    Issue cloture = executer("", {"--cloturer"});
    EXPECT_NE(cloture.sortie.find("annulé 108,20 € ; total perpétuel 0,00 €."), std::string::npos)
        << cloture.sortie;
    EXPECT_EQ(executer("", {"--verifier"}).statut, 0);
}

// Une réponse qui n'est pas un choix est redemandée ; une commande qui n'existe pas est dite.
TEST_F(AuComptoir, UneMauvaiseReponseEstRedemandee)
{
    Issue i = comptoir("x\n9\n3\nabc\n7\n4\n1\n0\n1\n0\n");
    EXPECT_EQ(i.statut, 0) << i.erreurs;
    EXPECT_NE(i.sortie.find("Vous choisissez: Veuillez entrer un choix valide : Veuillez entrer "
                            "un choix valide : " +
                            NUMERO_COMMANDE +
                            "Veuillez entrer un numéro de commande valide : Pas de commande "
                            "n° 7.\n"),
              std::string::npos)
        << i.sortie;
    EXPECT_NE(i.sortie.find(MOYEN + "Veuillez entrer un choix valide : "), std::string::npos)
        << i.sortie;
}

// Deux comptoirs qui encaissent la même commande au même instant : une seule remise.
TEST_F(AuComptoir, DeuxComptoirsNEncaissentQuUneFois)
{
    Processus a = lancer(dossier, {.arguments = {"--comptoir"}});
    Processus b = lancer(dossier, {.arguments = {"--comptoir"}});
    for (Processus* p : {&a, &b}) {
        ecrire(*p, "4\n1\n");
        ASSERT_TRUE(attendre(*p, MOYEN)) << p->recu;
    }
    ecrire(a, "1\n0\n");
    ecrire(b, "2\n0\n");
    EXPECT_EQ(finir(a), 0);
    EXPECT_EQ(finir(b), 0);
    std::string deux = a.recu + b.recu;
    EXPECT_EQ(deux.find("Encaissé : 78,20 €"), deux.rfind("Encaissé : 78,20 €")) << deux;
    EXPECT_NE(deux.find("La commande n° 1 est remise : elle ne peut pas être remise.\n"),
              std::string::npos)
        << deux;
    std::istringstream lignes(journal());
    int remises = 0;
    for (std::string l; std::getline(lignes, l);) {
        remises += l.starts_with("remise 1 ") ? 1 : 0;
    }
    EXPECT_EQ(remises, 1);
    EXPECT_EQ(registreLu(), registre({{4, 13.32F}, {5, 0}}));
}

// La liste du comptoir dit où en est chaque commande ; --suivre dit chaque étape ; l'écran des
// clients montre les numéros prêts en grand, et plus ceux qui sont remis.
TEST_F(AuComptoir, LesListesSuiventLesEtapes)
{
    Processus suivi = lancer(dossier, {.arguments = {"--commandes", "--suivre"}});
    ASSERT_TRUE(attendre(suivi, "(Ctrl-C pour arrêter)…\n\n")) << suivi.recu;
    Processus ecran = lancer(dossier, {.arguments = {"--commandes", "--suivre", "--pretes"}});
    ASSERT_TRUE(attendre(ecran, "Commandes prêtes :\n\n")) << ecran.recu;
    ASSERT_EQ(comptoir("3\n2\n0\n").statut, 0);
    ASSERT_TRUE(attendre(suivi, "Commande n° 2 prête.\n\n")) << suivi.recu;
    ASSERT_TRUE(attendre(ecran, "Commandes prêtes :\n\n    ##   \n   #  #  \n     #   \n    #    "
                                "\n   ####  \n\n"))
        << ecran.recu;
    ASSERT_EQ(comptoir("4\n2\n3\n0\n").statut, 0);
    ASSERT_TRUE(attendre(suivi, "Commande n° 2 remise (chèque, 25,00 €).\n\n")) << suivi.recu;
    ASSERT_TRUE(attendre(ecran, "Commandes prêtes :\n\n", 3)) << ecran.recu;
    EXPECT_TRUE(ecran.recu.ends_with("Commandes prêtes :\n\n")) << ecran.recu;
    for (Processus* p : {&suivi, &ecran}) {
        kill(p->pid, SIGINT);
        EXPECT_EQ(finir(*p), 0);
    }
    Issue liste = executer("", {"--commandes"});
    EXPECT_NE(liste.sortie.find(", client 4, reçue\n"), std::string::npos) << liste.sortie;
    EXPECT_NE(liste.sortie.find(", client 5, remise\n"), std::string::npos) << liste.sortie;
}

// Sur un terminal, le comptoir se conduit de même.
TEST_F(AuComptoir, SurUnTerminal)
{
    Processus p = lancer(dossier, {.arguments = {"--comptoir"}, .terminal = true});
    ASSERT_TRUE(attendre(p, MENU_COMPTOIR)) << p.recu;
    ecrire(p, "3\n1\n");
    ASSERT_TRUE(attendre(p, MENU_COMPTOIR, 2)) << p.recu;
    EXPECT_NE(p.recu.find(NUMERO_COMMANDE + "Commande n° 1 prête.\n"), std::string::npos) << p.recu;
    ecrire(p, "0\n");
    EXPECT_EQ(finir(p), 0);
}

} // namespace
