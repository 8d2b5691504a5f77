// Les codes des clients, donnee/codes.txt : ce qui permet à un client, et à lui seul, de
// dépenser sa cagnotte à une borne. Seul le hachage d'un code est gardé (libcrypt).
#pragma once

#include "store/store.hpp"

#include <array>

constexpr const char* CHEMIN_CODES = "donnee/codes.txt";
constexpr int CHIFFRES_CODE = 6;
constexpr int ECHECS_MAX = 5; // au-delà, la cagnotte ne se dépense plus à une borne
using Code = std::array<char, CHIFFRES_CODE + 1>;

// Ce que donner un code a fait.
enum class CodeDonne : unsigned char {
    Donne,
    ClientAbsent, // le client n'est pas au registre
    RegistreIlisible,
    HasardRate,    // getrandom ou libcrypt n'ont pas pu servir
    NonEnregistre, // donnee/codes.txt n'a pas pu s'écrire (errno dans erreur)
};
// Donne au client un nouveau code de six chiffres, tiré au hasard, dans code ; seul son
// hachage est écrit, ses échecs remis à zéro, et le journal le dit.
CodeDonne donnerCode(int numClient, Code& code, int& erreur);

// Ce que la borne trouve en vérifiant un code.
enum class Verdict : unsigned char {
    Juste,
    Faux,
    Bloque,    // trop d'échecs : il faut un nouveau code du bureau
    SansCode,  // le client n'a pas de code
    Illisible, // donnee/codes.txt ne se lit pas ou ne s'écrit pas
};
// Sous le verrou, compare code au hachage du client et tient le compte de ses échecs ; un
// échec, et un blocage, vont au journal. echecs reçoit le compte après la vérification.
Verdict verifierCode(int numClient, const char* code, int& echecs);
