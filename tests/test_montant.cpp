// Les montants exacts du journal et sa machine à états, essayés sans fichier : sommes au
// centime quelle que soit leur taille, état écrit et relu à l'identique, et chaque octet
// changé d'un enregistrement chaîné vu.
#include "store/chaine.hpp"
#include "vocabulaire.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

Montant montant(const std::string& texte)
{
    Montant m;
    EXPECT_TRUE(lireMontant(texte.data(), texte.size(), m)) << texte;
    return m;
}

std::string texte(const Montant& m)
{
    TexteMontant t{};
    return ecrireMontant(m, t);
}

struct CasSomme {
    const char* a;
    const char* b;
    const char* somme;
};

class Somme : public testing::TestWithParam<CasSomme> {};

// a + b, et b + a, au centime ; le zéro n'a pas de signe.
TEST_P(Somme, EstExacteAuCentime)
{
    const CasSomme& cas = GetParam();
    Montant a = montant(cas.a);
    ASSERT_TRUE(ajouterMontant(a, montant(cas.b)));
    EXPECT_EQ(texte(a), cas.somme);
    Montant b = montant(cas.b);
    ASSERT_TRUE(ajouterMontant(b, montant(cas.a)));
    EXPECT_EQ(texte(b), cas.somme);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Somme,
    testing::Values(CasSomme{"0.00", "0.00", "0.00"}, CasSomme{"0.01", "0.09", "0.10"},
                    CasSomme{"83.20", "-83.20", "0.00"}, CasSomme{"-0.00", "0.00", "0.00"},
                    CasSomme{"5.00", "-7.25", "-2.25"}, CasSomme{"-1.50", "-2.50", "-4.00"},
                    // d'une tranche de 10^9 centimes à la suivante, dans les deux sens
                    CasSomme{"9999999.99", "0.01", "10000000.00"},
                    CasSomme{"10000000.00", "-0.01", "9999999.99"},
                    // un float à son maximum, deux fois, au centime
                    CasSomme{"340282346638528859811704183484516925440.00",
                             "340282346638528859811704183484516925440.00",
                             "680564693277057719623408366969033850880.00"},
                    CasSomme{"340282346638528859811704183484516925440.00", "-0.01",
                             "340282346638528859811704183484516925439.99"}));

// Ce qui n'est pas « -?chiffres.cc » n'est pas un montant ; une somme qui n'a plus assez de
// chiffres est refusée, la première laissée telle quelle.
TEST(Montants, HorsDeLeurFormeSontRefuses)
{
    for (const char* faux : {"", "1", "1.0", "1.000", ".50", "-", "-.50", "1,50", "1.5a", "+1.50",
                             "1 .50", "0x1.00"}) {
        Montant m;
        EXPECT_FALSE(lireMontant(faux, std::string(faux).size(), m)) << faux;
    }
    std::string grand = std::string(52, '9') + ".99";
    Montant a = montant(grand);
    EXPECT_FALSE(ajouterMontant(a, montant("0.01")));
    EXPECT_EQ(texte(a), grand);
    Montant m;
    std::string trop = std::string(53, '9') + ".99";
    EXPECT_FALSE(lireMontant(trop.data(), trop.size(), m));
}

// Un petit journal chaîné : une commande, la clôture de son jour, une commande du lendemain.
std::vector<std::string> petitJournal()
{
    std::istringstream lignes(journalChaine(
        {debutChaine("2026-12-30"), "1 2026-12-30T10:00:00+0100 5 0 10.00 1.00 0.00",
         "cloture jour 2026-12-30 2026-12-30T20:00:00+0100 1 10.00 0.00 0.00 0.00 10.00",
         "2 2026-12-31T10:00:00+0100 5 1 4.10 0.41 0.00 102 1 0.50 0.30 4.10"}));
    std::vector<std::string> journal;
    for (std::string ligne; std::getline(lignes, ligne);) {
        journal.push_back(ligne);
    }
    return journal;
}

// Suit le journal (sans son en-tête) ; rend le numéro de la première ligne fautive, 0 sinon.
std::size_t premiereFaute(const std::vector<std::string>& journal, Etat& etat)
{
    etat = etatInitial();
    for (std::size_t i = 1; i < journal.size(); ++i) {
        if (suivre(etat, journal[i].data(), journal[i].size()) != Faute::Aucune) {
            return i + 1;
        }
    }
    return 0;
}

// Chaque octet de chaque enregistrement changé, un à la fois, en une autre lettre, chiffre ou
// espace : la chaîne le voit, à sa ligne ou avant.
TEST(Chaine, ToutOctetChangeEstVu)
{
    std::vector<std::string> journal = petitJournal();
    Etat etat;
    ASSERT_EQ(premiereFaute(journal, etat), 0U);
    EXPECT_EQ(etat.numero, 2);
    for (std::size_t l = 1; l < journal.size(); ++l) {
        for (std::size_t i = 0; i < journal[l].size(); ++i) {
            for (char c : {'0', '7', 'a', 'f', 'z', ' ', '.', '-'}) {
                if (journal[l][i] == c) {
                    continue;
                }
                std::vector<std::string> change = journal;
                change[l][i] = c;
                std::size_t faute = premiereFaute(change, etat);
                EXPECT_TRUE(faute != 0 && faute <= l + 1)
                    << "ligne " << l + 1 << ", octet " << i << " → « " << c << " »";
            }
        }
    }
}

// L'état d'un journal, écrit comme la tête le garde puis relu, est le même : la suite du
// journal, suivie depuis lui, se vérifie comme depuis le début.
TEST(Chaine, LEtatSeRelitALIdentique)
{
    std::vector<std::string> journal = petitJournal();
    Etat etat = etatInitial();
    for (std::size_t i = 1; i + 1 < journal.size(); ++i) {
        ASSERT_EQ(suivre(etat, journal[i].data(), journal[i].size()), Faute::Aucune);
    }
    std::array<char, 1024> ecrit{};
    std::size_t n = composerEtat(etat, 1234, ecrit.data(), ecrit.size());
    ASSERT_GT(n, 0U);
    Etat relu;
    long long taille = 0;
    ASSERT_TRUE(lireEtat(ecrit.data(), n, relu, taille));
    EXPECT_EQ(taille, 1234);
    std::array<char, 1024> reecrit{};
    EXPECT_EQ(std::string(reecrit.data(), composerEtat(relu, 1234, reecrit.data(), reecrit.size())),
              std::string(ecrit.data(), n));
    const std::string& derniere = journal.back();
    EXPECT_EQ(suivre(relu, derniere.data(), derniere.size()), Faute::Aucune);
    EXPECT_FALSE(lireEtat(ecrit.data(), n - 2, relu, taille));
}

} // namespace
