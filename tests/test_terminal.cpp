// Le programme sur un vrai terminal (un pseudo-terminal) : la fin de l'entrée par Ctrl-D, et
// un terminal arrêté par Ctrl-S qui ne doit bloquer aucune autre séance.
#include "processus.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::string CHOIX = ENTETE_CHOIX + CHOIX_INTERFACE;
const std::string CTRL_D = "\x04";

class Terminal : public testing::Test {
  protected:
    void SetUp() override
    {
        dossier = nouveauDossier();
        ecrireFichier(dossier / "donnee" / "articles.txt",
                      catalogue({{10, 1, 1, 10}, {20, 1, 1, 20}}));
        ecrireFichier(dossier / "donnee" / "client.txt", ::registre({{1, 5}, {2, 0}}));
    }
    void TearDown() override { fs::remove_all(dossier); }
    std::string registre() { return lireFichier(dossier / "donnee" / "client.txt"); }

    fs::path dossier;
};

// Ctrl-D à une invite : le curseur passe à la ligne une fois, puis viennent les étapes de
// fin ; ce qui suit commence donc sa propre ligne.
TEST_F(Terminal, CtrlDFinitLaLigne)
{
    Processus p = lancer(dossier, {.terminal = true});
    ASSERT_TRUE(attendre(p, CHOIX)) << p.recu;
    ecrire(p, CTRL_D);
    EXPECT_EQ(finir(p), 0);
    EXPECT_EQ(p.recu, CHOIX + "\n");

    p = lancer(dossier, {.terminal = true});
    ecrire(p, "2\n2\n0\n100\n100\n2\n");
    ASSERT_TRUE(attendre(p, REF)) << p.recu;
    ecrire(p, CTRL_D);
    EXPECT_EQ(finir(p), 0);
    EXPECT_TRUE(p.recu.ends_with(REF + "\n" + QUESTION_CAISSE + AU_REVOIR)) << p.recu;
}

// C'est le terminal de l'entrée standard qui compte pour Ctrl-D : la sortie a beau aller dans
// un tube, ce qui suit commence sa propre ligne.
TEST_F(Terminal, CtrlDSuitLeTerminalDeLEntree)
{
    Processus p = lancer(dossier, {.terminal = true, .sortieSurTube = true});
    ASSERT_TRUE(attendre(p, CHOIX)) << p.recu;
    ecrire(p, CTRL_D);
    EXPECT_TRUE(attendreFin(p, std::chrono::seconds(5))); // le terminal reste là jusqu'au bout
    EXPECT_EQ(finir(p), 0);
    EXPECT_EQ(p.recu, CHOIX + "\n");
}

// Un kiosque dont l'affichage est arrêté (Ctrl-S) pendant la caisse : sa sauvegarde se fait
// et rend le verrou avant qu'il n'écrive quoi que ce soit, si bien que les autres kiosques
// enregistrent sans attendre ; Ctrl-Q le laisse finir.
TEST_F(Terminal, UnTerminalArreteNeBloquePersonne)
{
    Processus kiosque = lancer(dossier, {.terminal = true});
    ecrire(kiosque, "2\n1\n0\n100\n100\n2\n10\n1\n9\n1\n");
    ASSERT_TRUE(attendre(kiosque, MONTANT)) << kiosque.recu;
    ecrire(kiosque, "\x13");
    ecrire(kiosque, "2\n");
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (registre() != ::registre({{1, 4.00}, {2, 0.00}}) &&
           std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(registre(), ::registre({{1, 4.00}, {2, 0.00}}));

    Processus autre = lancer(dossier);
    ecrire(autre, "2\n2\n0\n100\n100\n2\n20\n1\n9\n0\n");
    EXPECT_EQ(finir(autre, std::chrono::seconds(5)), 0);
    EXPECT_EQ(autre.erreursRecues, "");
    EXPECT_EQ(registre(), ::registre({{1, 4.00}, {2, 2.00}}));

    ecrire(kiosque, "\x11");
    EXPECT_EQ(finir(kiosque), 0);
    EXPECT_TRUE(kiosque.recu.ends_with(MONTANT +
                                       "Le montant a été déduit de votre cagnotte.\nAu revoir !\n"))
        << kiosque.recu;
}

} // namespace
