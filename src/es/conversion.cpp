// Lecture caractère par caractère et conversion des nombres, pour la console comme pour
// les fichiers de données : une seule grammaire, des limites vérifiées partout.
#include "es/messages.hpp"
#include "es/nombres.hpp"
#include "es/signaux.hpp"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace {

// Un réel plus long n'a pas de sens ; il est consommé et refusé.
constexpr int TAILLE_MAX_REEL = 128;

bool estChiffre(int c)
{
    return c >= '0' && c <= '9';
}

bool estBlanc(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool estSigne(int c)
{
    return c == '+' || c == '-';
}

// Saute les blancs ; rend le premier autre caractère, ou EOF.
int sauterBlancs(Flux& flux)
{
    int c = lireCaractere(flux);
    while (estBlanc(c)) {
        c = lireCaractere(flux);
    }
    return c;
}

struct Jeton {
    std::array<char, TAILLE_MAX_REEL + 1> texte{};
    int longueur = 0;
    bool tropLong = false;
};

void ajouter(Jeton& jeton, int c)
{
    if (jeton.longueur < TAILLE_MAX_REEL) {
        jeton.texte[jeton.longueur++] = static_cast<char>(c);
    } else {
        jeton.tropLong = true;
    }
}

// Ajoute les chiffres qui suivent ; rend le premier caractère qui n'en est pas un.
int ajouterChiffres(Flux& flux, Jeton& jeton, int c, int& nbChiffres)
{
    while (estChiffre(c)) {
        ajouter(jeton, c);
        ++nbChiffres;
        c = lireCaractere(flux);
    }
    return c;
}

// Lit l'exposant éventuel après la mantisse ; sans chiffre après « e », l'exposant
// n'en est pas un et ses caractères sont rendus.
void lireExposant(Flux& flux, Jeton& jeton, int c)
{
    if (c != 'e' && c != 'E') {
        rendreCaractere(flux, c);
        return;
    }
    int signe = lireCaractere(flux);
    bool signeLu = estSigne(signe);
    int suivant = signeLu ? lireCaractere(flux) : signe;
    if (!estChiffre(suivant)) {
        rendreCaractere(flux, suivant);
        if (signeLu) {
            rendreCaractere(flux, signe);
        }
        rendreCaractere(flux, c);
        return;
    }
    ajouter(jeton, c);
    if (signeLu) {
        ajouter(jeton, signe);
    }
    int nbChiffres = 0;
    rendreCaractere(flux, ajouterChiffres(flux, jeton, suivant, nbChiffres));
}

char minuscule(int c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

bool estLettre(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Dans un fichier de données, « inf », « infinity » et « nan » (suivi ou non d'une
// parenthèse) sont des nombres, comme pour %f. c est la première lettre ; rend faux si le
// mot n'en est pas un (la lecture du fichier s'arrête alors là).
bool lireMotReel(Flux& flux, int c, bool negatif, float& valeur)
{
    std::array<char, 9> mot{};
    std::size_t n = 0;
    while (estLettre(c) && n + 1 < mot.size()) {
        mot[n++] = minuscule(c);
        c = lireCaractere(flux);
    }
    std::string_view lu(mot.data(), n);
    if (lu == "nan" && c == '(') {
        while (c != ')' && c != EOF && !estBlanc(c)) {
            c = lireCaractere(flux);
        }
        c = c == ')' ? lireCaractere(flux) : c;
    }
    rendreCaractere(flux, c);
    if (lu == "inf" || lu == "infinity") {
        valeur = negatif ? -HUGE_VALF : HUGE_VALF;
        return true;
    }
    if (lu == "nan") {
        valeur = negatif ? -std::numeric_limits<float>::quiet_NaN()
                         : std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    return false;
}

bool estControle(int c)
{
    return (c >= 0 && c < ' ' && c != '\n' && c != '\t') || c == 0x7f;
}

// Le caractère suivant du fichier de flux, après l'attente d'une saisie pour la console : un
// signal de fin la finit, une séance de borne restée sans saisie aussi.
int lireClavier(Flux& flux)
{
    if (flux.console) {
        if (finDemandee()) {
            return EOF; // ce qui reste dans le tampon de l'entrée n'est plus lu
        }
        viderSortie(); // l'invite doit être visible avant toute attente
        if (!attendreSaisie()) {
            flux.fin = true; // séance de borne restée sans saisie : comme la fin de l'entrée
            return EOF;
        }
    }
    return std::fgetc(flux.fichier);
}

} // namespace

Flux ouvrirFlux(std::FILE* fichier, bool console) noexcept
{
    Flux flux;
    flux.fichier = fichier;
    flux.console = console;
    return flux;
}

Flux ouvrirTexte(const char* texte, std::size_t longueur) noexcept
{
    Flux flux;
    flux.texte = texte;
    flux.longueur = longueur;
    return flux;
}

int lireCaractere(Flux& flux)
{
    if (flux.nbRendus > 0) {
        return flux.rendus[--flux.nbRendus];
    }
    if (flux.texte != nullptr) {
        return flux.position < flux.longueur
                   ? static_cast<unsigned char>(flux.texte[flux.position++])
                   : EOF;
    }
    if (flux.fin || flux.fichier == nullptr) {
        return EOF;
    }
    int c = lireClavier(flux);
    while (flux.sansControles && estControle(c)) {
        c = lireClavier(flux);
    }
    if (c == EOF) {
        flux.fin = true;
        // Ctrl-D laisse le curseur au bout de l'invite : ce qui suit commence sa ligne.
        if (flux.terminal && std::feof(flux.fichier) != 0 && !finDemandee()) {
            std::printf("\n");
        }
    }
    return c;
}

void rendreCaractere(Flux& flux, int c)
{
    if (c != EOF && flux.nbRendus < static_cast<int>(flux.rendus.size())) {
        flux.rendus[flux.nbRendus++] = c;
    }
}

int convertirEntier(Flux& flux, int& valeur)
{
    int c = sauterBlancs(flux);
    if (c == EOF) {
        return FIN_ENTREE;
    }
    int signe = c;
    bool signeLu = estSigne(c);
    if (signeLu) {
        c = lireCaractere(flux);
    }
    if (!estChiffre(c)) {
        rendreCaractere(flux, c);
        if (signeLu) {
            rendreCaractere(flux, signe);
        }
        return LECTURE_ECHEC;
    }
    // Accumulé en 64 bits et plafonné : tous les chiffres sont lus, sans débordement.
    long long absolu = 0;
    while (estChiffre(c)) {
        if (absolu <= static_cast<long long>(INT_MAX) + 1) {
            absolu = absolu * 10 + (c - '0');
        }
        c = lireCaractere(flux);
    }
    rendreCaractere(flux, c);
    long long lu = signe == '-' ? -absolu : absolu;
    if (lu < INT_MIN || lu > INT_MAX) {
        return LECTURE_ECHEC;
    }
    valeur = static_cast<int>(lu);
    return LECTURE_OK;
}

int convertirReel(Flux& flux, float& valeur)
{
    int c = sauterBlancs(flux);
    if (c == EOF) {
        return FIN_ENTREE;
    }
    Jeton jeton;
    if (estSigne(c)) {
        ajouter(jeton, c);
        c = lireCaractere(flux);
    }
    if (!flux.console && estLettre(c)) {
        return lireMotReel(flux, c, jeton.texte[0] == '-', valeur) ? LECTURE_OK : LECTURE_ECHEC;
    }
    int nbChiffres = 0;
    c = ajouterChiffres(flux, jeton, c, nbChiffres);
    int virgule = -1; // au clavier, la virgule décimale vaut le point
    if (c == '.' || (flux.console && c == ',')) {
        virgule = c == ',' ? jeton.longueur : -1;
        ajouter(jeton, c);
        c = ajouterChiffres(flux, jeton, lireCaractere(flux), nbChiffres);
    }
    if (nbChiffres == 0) {
        // Ni chiffre avant ni après le point : rien n'est consommé.
        rendreCaractere(flux, c);
        for (int i = jeton.longueur - 1; i >= 0; --i) {
            rendreCaractere(flux, jeton.texte[i]);
        }
        return LECTURE_ECHEC;
    }
    lireExposant(flux, jeton, c);
    if (jeton.tropLong) {
        return LECTURE_ECHEC;
    }
    jeton.texte[jeton.longueur] = '\0';
    if (virgule >= 0) {
        jeton.texte[virgule] = '.';
    }
    // Hors des limites d'un float : infini, comme pour %f dans un fichier ; refusé au clavier.
    float lu = std::strtof(jeton.texte.data(), nullptr);
    if (flux.console && !std::isfinite(lu)) {
        return LECTURE_ECHEC;
    }
    valeur = lu;
    return LECTURE_OK;
}
