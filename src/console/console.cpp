/*
 * Reads numbers from one shared input stream, asks again until a value is acceptable, and flushes
 * standard output while remembering why it first failed. The integer and real readers both go
 * through lireValide, which chains a raw conversion, a check and the discarding of the rejected
 * line. Error messages flush standard output before they are written.
 */
#include "console/console.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

Flux entree = ouvrirFlux(stdin, true);
int erreurSortie = 0; // la raison du premier échec de la sortie standard

} // namespace

bool viderSortie()
{
    int avant = errno;
    // Cleared so that an older error isn't taken for the cause of this flush; EIO stands in if
    // fflush fails without setting errno. The caller's errno is put back afterwards.
    errno = 0;
    bool videe = std::fflush(stdout) == 0;
    if (!videe && erreurSortie == 0) {
        erreurSortie = errno != 0 ? errno : EIO;
    }
    errno = avant;
    return videe;
}

int raisonEchecSortie()
{
    return erreurSortie != 0 ? erreurSortie : EIO;
}

void rebrancherEntree(std::FILE* fichier)
{
    // The whole stream state is replaced, so a mark set earlier by declarerEntreeTerminal has to
    // be set again.
    entree = ouvrirFlux(fichier, true);
}

void declarerEntreeTerminal(bool terminal)
{
    entree.terminal = terminal;
}

// Consumes the newline too. Called when that newline has already been read, it would swallow the
// next line.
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
template <typename T>
int lireValide(T& destination, int (*lire)(T&), bool (*verif)(T), const char* message,
               Variante variante, Relance relance)
{
    T valeur{};
    int issue = lire(valeur);
    // The check runs only on a converted value. With entierStrictementPositif, typing 0 converts
    // but fails the check, so the message appears, the line is dropped and reading starts again.
    while (issue != FIN_ENTREE && (issue != LECTURE_OK || !verif(valeur))) {
        if (message != nullptr) {
            std::fputs(message, stdout);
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
    // Variante::A leaves what follows the number for the next read, whereas B discards it.
    if (variante == Variante::B) {
        viderLigne();
    }
    // Written only on success: at the end of input the destination keeps its former value.
    destination = valeur;
    return LECTURE_OK;
}

} // namespace

int lireEntierValide(int& destination, VerifEntier verif, const char* message, Variante variante,
                     Relance relance)
{
    return lireValide(destination, lireEntier, verif, message, variante, relance);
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

bool choixInterfaceValide(int valeur)
{
    return valeur >= 1 && valeur <= 2;
}

bool reelStrictementPositif(float valeur)
{
    // NaN is refused as well, since the comparison is false for it.
    return valeur > 0.0F;
}

void afficherErreur(const char* format, ...)
{
    viderSortie();
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void afficherErreurSysteme(const char* texte)
{
    // perror needs the errno of the failed call, which viderSortie preserves.
    viderSortie();
    std::perror(texte);
}

namespace {

void afficherInviteInterface()
{
    std::printf("Vous choisissez l'interface n°: ");
}

} // namespace

int choixInterface()
{
    std::printf("Choix de l'interface: \n");
    std::printf("1. Interface 'responsable': Pour les responsables\n");
    std::printf("2. Interface 'Client'     : Pour les clients\n");
    afficherInviteInterface();
    int choix = 0;
    if (lireEntierValide(choix, choixInterfaceValide,
                         "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ", Variante::A,
                         afficherInviteInterface) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    // The check lets through only 1 and 2, so the else branch means 2.
    if (choix == 1) {
        std::printf("Vous avez choisi l'interface responsable.\n");
    } else {
        std::printf("Vous avez choisi l'interface client.\n");
    }
    return choix;
}
