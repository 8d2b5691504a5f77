// Les tests qui doivent attendre une durée réelle du programme : ils sont lents par nature
// (deux minutes), et tournent à côté des autres, dans un exécutable au délai plus long.
#include "processus.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Sans --inactivite, une borne ferme une séance restée deux minutes sans saisie : c'est la
// valeur par défaut qu'il faut voir appliquée, et rien ne l'abrège.
TEST(Lent, LaBorneFermeUneSeanceApresDeuxMinutesParDefaut)
{
    fs::path dossier = nouveauDossier();
    ecrireFichier(dossier / "donnee" / "articles.txt", catalogue({{10, 1, 1, 10}}));
    ecrireFichier(dossier / "donnee" / "client.txt", registre({{1, 0}}));
    Processus p = lancer(dossier, {.arguments = {"--borne"}});
    ecrire(p, "1\n0\n100\n100\n2\n10\n1\n");
    ASSERT_TRUE(attendre(p, MENU, 2)) << p.recu;
    auto debut = std::chrono::steady_clock::now();
    const std::string fermee = "\nSéance fermée : aucune saisie depuis 120 secondes.\n";
    bool vu = false;
    while (!vu && std::chrono::steady_clock::now() - debut < 150s) {
        vu = attendre(p, fermee + PAS_COMMANDE + AU_REVOIR + NUMERO);
    }
    EXPECT_TRUE(vu) << p.recu;
    EXPECT_GE(std::chrono::steady_clock::now() - debut, 119s);
    EXPECT_EQ(lireFichier(dossier / "donnee" / "client.txt"), registre({{1, 1}}));
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0);
    fs::remove_all(dossier);
}

} // namespace
