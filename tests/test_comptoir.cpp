// Les étapes d'une commande au comptoir, franchies par le stockage lui-même : la vie de la
// commande suivie, la cagnotte portée au registre, le journal qui se vérifie ensuite.
#include "store/comptoir.hpp"
#include "vocabulaire.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Comptoir : public testing::Test {
  protected:
    void SetUp() override
    {
        char modele[] = "/tmp/magasin-comptoir-XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        dossier = modele;
        ancien = fs::current_path();
        fs::current_path(dossier);
        fs::create_directory("donnee");
        const std::string jour = aujourdhui();
        ecrire("donnee/commandes.txt",
               journalChaine({debutChaine(jour), "1 " + jour + "T09:30:00+0100 4 0 10.00 1.00 0.50",
                              "2 " + jour + "T09:40:00+0100 5 0 20.00 0.00 0.00 paiement",
                              "3 " + jour + "T09:50:00+0100 4 0 7.00 0.70 0.50"}));
        ecrire("donnee/client.txt", "4 5.00 0\n5 3.00 0\n");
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

    Issue pas(Pas p, long long numero, const char* mot = "")
    {
        static EtapeFaite faite;
        static Accord accord;
        faite = EtapeFaite{};
        Issue issue = franchir(EtapeDemandee{p, numero, mot}, faite, accord);
        vie = faite.histoire.vie;
        TexteMontant t{};
        credit = ecrireMontant(faite.etape.credit, t);
        montant = ecrireMontant(faite.etape.montant, t);
        return issue;
    }

    fs::path dossier;
    fs::path ancien;
    Vie vie = Vie::Inconnue;
    std::string credit;
    std::string montant;
};

// Reçue, prête, remise ; reçue, remise sous la règle du paiement, qui crédite 10 % du payé ;
// reçue, annulée, la déduction rendue et le crédit repris ; rien hors de cette vie.
TEST_F(Comptoir, LesEtapesSuiventLaVieDesCommandes)
{
    EXPECT_EQ(pas(Pas::Prete, 1), Issue::Faite);
    EXPECT_EQ(pas(Pas::Prete, 1), Issue::Impossible);
    EXPECT_EQ(vie, Vie::Prete);
    EXPECT_EQ(pas(Pas::Remise, 1, "carte"), Issue::Faite);
    EXPECT_EQ(montant, "9.50");
    EXPECT_EQ(credit, "0.00"); // prise sous la règle de l'ajout : déjà créditée
    EXPECT_EQ(pas(Pas::Remise, 1, "carte"), Issue::Impossible);
    EXPECT_EQ(vie, Vie::Remise);
    EXPECT_EQ(pas(Pas::Annulation, 1, "erreur"), Issue::Impossible);
    EXPECT_EQ(pas(Pas::Remise, 2, "especes"), Issue::Faite);
    EXPECT_EQ(credit, "2.00");
    EXPECT_EQ(pas(Pas::Annulation, 3, "absent"), Issue::Faite);
    EXPECT_EQ(pas(Pas::Prete, 3), Issue::Impossible);
    EXPECT_EQ(vie, Vie::Annulee);
    EXPECT_EQ(pas(Pas::Prete, 9), Issue::Impossible);
    EXPECT_EQ(vie, Vie::Inconnue);
    // 5,00 + 0,50 rendus - 0,70 repris ; 3,00 + 2,00 gagnés au paiement.
    EXPECT_EQ(lire("donnee/client.txt"), "4 4.80 0\n5 5.00 0\n");
    static Verification v;
    ASSERT_TRUE(verifierJournal(nullptr, nullptr, v));
    EXPECT_EQ(v.faute, Faute::Aucune) << v.ligne;
    TexteMontant t{};
    EXPECT_EQ(std::string(ecrireMontant(v.etat.duJour.encaisse, t)), "29.50");
    EXPECT_EQ(std::string(ecrireMontant(v.etat.duJour.annule, t)), "7.00");
    EXPECT_EQ(std::string(ecrireMontant(v.etat.perpetuel, t)), "30.00");
}

} // namespace
