// Saisies au clavier : la lecture validée des réponses.
#pragma once

#include "es/nombres.hpp"

#include <cstdio>

enum class Variante { A, B }; // B jette le reste de la ligne après la valeur acceptée

// Remplace l'entrée de la console (fuzzing) et oublie tout état de lecture.
void rebrancherEntree(std::FILE* fichier);
// Dit si l'entrée standard est un terminal.
void declarerEntreeTerminal(bool terminal);
// Désormais, les caractères de contrôle tapés (Ctrl-S, Ctrl-Q, Échap…), sauf le saut de
// ligne et la tabulation, ne font pas partie des réponses (une borne).
void ignorerControles();
// Oublie la fin de l'entrée et ce qui restait à relire, pour une nouvelle séance.
void reprendreEntree();
// Vrai si l'entrée standard a atteint sa fin (ou une erreur).
bool entreeFinie();

void viderLigne();
int lireEntier(int& valeur);
int lireReel(float& valeur);
// Une ligne tapée sans écho (un code) : l'écho du terminal coupé le temps de la lire, et
// rendu sur tous les chemins. Les blancs qui l'entourent ne comptent pas ; une ligne plus
// longue que secret est tronquée (et n'est donc pas un code). Rend LECTURE_OK, ou FIN_ENTREE.
int lireSecret(char* secret, std::size_t taille);

using VerifEntier = bool (*)(int);
using VerifReel = bool (*)(float);
using Relance = void (*)();

// Lecture validée : message d'erreur, ligne jetée et nouvelle lecture tant que la valeur
// est refusée ; relance, si elle est donnée, s'affiche après chaque message d'erreur.
// Rend LECTURE_OK ou FIN_ENTREE ; destination n'est écrite que sur LECTURE_OK.
int lireEntierValide(int& destination, VerifEntier verif, const char* message, Variante variante,
                     Relance relance = nullptr);
int lireReelValide(float& destination, VerifReel verif, const char* message, Variante variante);
// La même, qui dit refus pour un nombre que verif refuse, et message pour ce qui n'est pas un
// nombre.
int lireEntierRefuse(int& destination, VerifEntier verif, const char* message, const char* refus,
                     Variante variante);

bool entierQuelconque(int valeur);
bool entierStrictementPositif(int valeur);
bool choixMenuValide(int valeur);
bool reelStrictementPositif(float valeur);
