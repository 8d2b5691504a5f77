// Saisies au clavier : lecture validée des réponses.
#include "es/saisie.hpp"

#include <cstdio>

namespace {

// L'entrée de la console est un seul flux pour tout le programme, comme stdin qu'elle lit :
// les caractères qu'une conversion a rendus doivent être lus par la question suivante, quelle
// que soit l'opération qui la pose. Le passer à chaque opération changerait toutes les
// signatures des interfaces pour un état qui est, par nature, celui du processus.
Flux entree = ouvrirFlux(stdin, true);

} // namespace

void rebrancherEntree(std::FILE* fichier)
{
    entree = ouvrirFlux(fichier, true);
}

void declarerEntreeTerminal(bool terminal)
{
    entree.terminal = terminal;
}

void ignorerControles()
{
    entree.sansControles = true;
}

void reprendreEntree()
{
    std::clearerr(stdin);
    Flux reprise = ouvrirFlux(stdin, true);
    reprise.terminal = entree.terminal;
    reprise.sansControles = entree.sansControles;
    entree = reprise;
}

bool entreeFinie()
{
    return std::feof(stdin) != 0 || std::ferror(stdin) != 0;
}

void viderLigne()
{
    int c = lireCaractere(entree);
    while (c != '\n' && c != EOF) {
        c = lireCaractere(entree);
    }
}

int lireEntier(int& valeur)
{
    return convertirEntier(entree, valeur);
}

int lireReel(float& valeur)
{
    return convertirReel(entree, valeur);
}

namespace {

// La lecture validée, pour un entier comme pour un réel : lire(valeur) est la conversion.
// Un nombre refusé par verif est signalé par refus, s'il est donné, sinon par message.
template <typename T>
int lireValide(T& destination, int (*lire)(T&), bool (*verif)(T), const char* message,
               Variante variante, Relance relance, const char* refus = nullptr)
{
    T valeur{};
    int issue = lire(valeur);
    while (issue != FIN_ENTREE && (issue != LECTURE_OK || !verif(valeur))) {
        const char* dit = issue == LECTURE_OK && refus != nullptr ? refus : message;
        if (dit != nullptr) {
            std::fputs(dit, stdout);
        }
        viderLigne();
        if (relance != nullptr) {
            relance();
        }
        issue = lire(valeur);
    }
    if (issue == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    if (variante == Variante::B) {
        viderLigne();
    }
    destination = valeur;
    return LECTURE_OK;
}

} // namespace

int lireEntierValide(int& destination, VerifEntier verif, const char* message, Variante variante,
                     Relance relance)
{
    return lireValide(destination, lireEntier, verif, message, variante, relance);
}

int lireEntierRefuse(int& destination, VerifEntier verif, const char* message, const char* refus,
                     Variante variante)
{
    return lireValide(destination, lireEntier, verif, message, variante, nullptr, refus);
}

int lireReelValide(float& destination, VerifReel verif, const char* message, Variante variante)
{
    return lireValide(destination, lireReel, verif, message, variante, nullptr);
}

bool entierQuelconque(int /*valeur*/)
{
    return true;
}

bool entierStrictementPositif(int valeur)
{
    return valeur > 0;
}

bool choixMenuValide(int valeur)
{
    return valeur >= 0 && valeur <= 9;
}

bool reelStrictementPositif(float valeur)
{
    return valeur > 0.0F;
}
