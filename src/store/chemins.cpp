// Les chemins des fichiers de données, leur dossier, et les droits de ce qui s'y crée.
//
// Un nouveau fichier, comme le dossier donnee/ qu'une première sauvegarde crée, a les droits
// 0666 (0777) moins le masque de l'utilisateur, et en plus la lecture et l'écriture du groupe
// dans un dossier setgid où le groupe écrit.
#include "store/fichier.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

bool composer(Chemin& nom, const char* format, const char* a, const char* b)
{
    int longueur = std::snprintf(nom.data(), nom.size(), format, a, b);
    if (longueur < 0 || longueur >= static_cast<int>(nom.size())) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

// Sépare chemin en dossier et nom de fichier.
void separer(const char* chemin, Chemin& dossier, const char*& nom)
{
    const char* barre = std::strrchr(chemin, '/');
    if (barre == nullptr) {
        std::snprintf(dossier.data(), dossier.size(), ".");
        nom = chemin;
        return;
    }
    int longueur = barre == chemin ? 1 : static_cast<int>(barre - chemin);
    std::snprintf(dossier.data(), dossier.size(), "%.*s", longueur, chemin);
    nom = barre + 1;
}

// L'état du dossier qui contient chemin. Faux, errno posé.
bool etatDuDossier(const char* chemin, struct stat& etat)
{
    Chemin dossier{};
    const char* nom = nullptr;
    separer(chemin, dossier, nom);
    return stat(dossier.data(), &etat) == 0;
}

// Les droits d'un nouveau fichier (ou dossier) créé dans un dossier d'état donné.
mode_t droitsNouveaux(const struct stat& dossier, mode_t base)
{
    mode_t masque = umask(0);
    umask(masque);
    mode_t droits = base & ~masque;
    if ((dossier.st_mode & S_ISGID) != 0 && (dossier.st_mode & S_IWGRP) != 0) {
        droits |= (S_IRGRP | S_IWGRP | (base & S_IXGRP)); // un dossier de groupe, partagé
    }
    return droits;
}

// Donne à fd, tout juste créé dans le dossier de chemin, les droits d'un nouveau fichier.
void donnerDroitsNouveaux(int fd, const char* chemin)
{
    struct stat dossier {};
    if (etatDuDossier(chemin, dossier)) {
        fchmod(fd, droitsNouveaux(dossier, DROITS_NOUVEAU));
    }
}

bool creerDossierDonnees()
{
    struct stat etat {};
    if (lstat(DOSSIER_DONNEES, &etat) == 0 || errno != ENOENT) {
        return true; // ce qui est là sera essayé tel quel
    }
    if (mkdir(DOSSIER_DONNEES, DROITS_DOSSIER) != 0) {
        return errno == EEXIST;
    }
    struct stat ici {};
    if (stat(".", &ici) == 0) {
        chmod(DOSSIER_DONNEES, droitsNouveaux(ici, DROITS_DOSSIER) | (ici.st_mode & S_ISGID));
    }
    return true;
}

bool dossierDonneesAbsent()
{
    struct stat etat {};
    return lstat(DOSSIER_DONNEES, &etat) != 0 && errno == ENOENT;
}
