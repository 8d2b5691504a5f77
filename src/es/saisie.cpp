// Saisies au clavier : lecture validée des réponses.
#include "es/saisie.hpp"

#include <cstdio>

#include <termios.h>
#include <unistd.h>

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

// L'écho du terminal coupé tant qu'il existe ; rendu par son destructeur.
struct SansEcho {
    termios origine{};
    bool coupe = false;
    SansEcho()
    {
        if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &origine) == 0) {
            termios muet = origine;
            muet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            coupe = tcsetattr(STDIN_FILENO, TCSANOW, &muet) == 0;
        }
    }
    SansEcho(const SansEcho&) = delete;
    SansEcho& operator=(const SansEcho&) = delete;
    ~SansEcho()
    {
        if (coupe) {
            tcsetattr(STDIN_FILENO, TCSANOW, &origine);
        }
    }
};

} // namespace

int lireSecret(char* secret, std::size_t taille)
{
    SansEcho muet;
    std::size_t n = 0;
    int c = lireCaractere(entree);
    while (c == ' ' || c == '\t') {
        c = lireCaractere(entree);
    }
    while (c != '\n' && c != EOF) {
        if (c != ' ' && c != '\t' && c != '\r' && n + 1 < taille) {
            secret[n++] = static_cast<char>(c);
        }
        c = lireCaractere(entree);
    }
    secret[n] = '\0';
    if (muet.coupe) {
        std::fputs("\n", stdout); // le saut de ligne que l'écho n'a pas montré
    }
    return c == EOF && n == 0 ? FIN_ENTREE : LECTURE_OK;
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
