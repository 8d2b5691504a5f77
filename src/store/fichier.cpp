#include "store/fichier.hpp"

#include "console/console.hpp"

#include <cerrno>
#include <unistd.h>

namespace {

constexpr int TAILLE_BLOC = 4096;

bool nommer(std::array<char, 64>& nom, const char* chemin, const char* suffixe)
{
    int longueur = std::snprintf(nom.data(), nom.size(), "%s%s", chemin, suffixe);
    return longueur > 0 && longueur < static_cast<int>(nom.size());
}

bool copierContenu(std::FILE* source, std::FILE* destination)
{
    std::array<char, TAILLE_BLOC> bloc{};
    std::size_t lus = std::fread(bloc.data(), 1, bloc.size(), source);
    while (lus > 0) {
        if (std::fwrite(bloc.data(), 1, lus, destination) != lus) {
            return false;
        }
        lus = std::fread(bloc.data(), 1, bloc.size(), source);
    }
    return std::ferror(source) == 0;
}

// Copie sûre de chemin dans chemin.bak ; faux (errno posé) si elle n'a pas pu se faire.
bool conserverCopie(const char* chemin)
{
    std::array<char, 64> nomCopie{};
    if (!nommer(nomCopie, chemin, ".bak")) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::FILE* source = std::fopen(chemin, "r");
    if (source == nullptr) {
        return false;
    }
    EcritureSure copie;
    if (!commencerEcriture(copie, nomCopie.data())) {
        int erreur = errno;
        std::fclose(source);
        errno = erreur;
        return false;
    }
    bool copiee = copierContenu(source, copie.fichier);
    int erreur = errno;
    std::fclose(source);
    if (!copiee) {
        std::fclose(copie.fichier);
        std::remove(copie.temporaire.data());
        errno = erreur;
        return false;
    }
    if (terminerEcriture(copie, false) != 0) {
        return false;
    }
    afficherErreur("Ancien contenu de %s conservé dans %s\n", chemin, nomCopie.data());
    return true;
}

} // namespace

bool commencerEcriture(EcritureSure& ecriture, const char* chemin)
{
    ecriture.chemin = chemin;
    if (!nommer(ecriture.temporaire, chemin, ".tmp")) {
        errno = ENAMETOOLONG;
        return false;
    }
    ecriture.fichier = std::fopen(ecriture.temporaire.data(), "w");
    return ecriture.fichier != nullptr;
}

int terminerEcriture(EcritureSure& ecriture, bool conserverAncien)
{
    std::FILE* fichier = ecriture.fichier;
    ecriture.fichier = nullptr;
    bool reussi =
        std::ferror(fichier) == 0 && std::fflush(fichier) == 0 && fsync(fileno(fichier)) == 0;
    int erreur = errno;
    if (std::fclose(fichier) != 0 && reussi) {
        reussi = false;
        erreur = errno;
    }
    if (reussi && conserverAncien && !conserverCopie(ecriture.chemin)) {
        reussi = false;
        erreur = errno;
    }
    if (reussi && std::rename(ecriture.temporaire.data(), ecriture.chemin) != 0) {
        reussi = false;
        erreur = errno;
    }
    if (!reussi) {
        std::remove(ecriture.temporaire.data());
        errno = erreur;
        return -1;
    }
    return 0;
}

bool conclureChargement(std::FILE* fichier, const char* chemin, int nbLus, bool illisible,
                        bool plein)
{
    illisible = !plein && (illisible || std::ferror(fichier) != 0);
    std::fclose(fichier);
    if (illisible) {
        afficherErreur("Attention : données illisibles dans %s après %d enregistrements ; la "
                       "suite du fichier est ignorée.\n",
                       chemin, nbLus);
    }
    return illisible || plein;
}
