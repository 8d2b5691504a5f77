// Les montants du journal, exacts au centime quelle que soit leur taille : ce qu'un float
// écrit à deux décimales, et les sommes de milliards d'entre eux.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int TRANCHES_MONTANT = 6; // 54 chiffres de centimes ; un float en a au plus 41
struct Montant {
    std::array<std::uint32_t, TRANCHES_MONTANT> tranches{}; // en base 10^9, la plus faible d'abord
    bool negatif = false;                                   // jamais pour zéro
};

// Lit « -?chiffres.cc » ; faux si le texte n'a pas cette forme.
bool lireMontant(const char* texte, std::size_t longueur, Montant& montant);
// a reçoit a + b ; faux, a laissé, si la somme n'a plus assez de chiffres.
bool ajouterMontant(Montant& a, const Montant& b);
bool memeMontant(const Montant& a, const Montant& b);
// -m.
Montant oppose(const Montant& m);

// « -?chiffres.cc », avec un point ; le texte vit dans texte.
using TexteMontant = std::array<char, 9 * TRANCHES_MONTANT + 4>;
const char* ecrireMontant(const Montant& montant, TexteMontant& texte);
