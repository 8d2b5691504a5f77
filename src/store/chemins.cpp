// Les chemins des fichiers de données, leur dossier, et les droits de ce qui s'y crée.
//
// Un nouveau fichier, comme le dossier donnee/ qu'une première sauvegarde crée, a les droits
// 0666 (0777) moins le masque de l'utilisateur, et en plus la lecture et l'écriture du groupe
// dans un dossier setgid où le groupe écrit.
#include "store/fichier.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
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

int ouvrirDossier(int dossier)
{
    return openat(dossier, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

DIR* ouvrirListe(int dossier)
{
    int fd = ouvrirDossier(dossier);
    DIR* liste = fd >= 0 ? fdopendir(fd) : nullptr;
    if (liste == nullptr && fd >= 0) {
        int erreur = errno;
        close(fd);
        errno = erreur;
    }
    return liste;
}

namespace {

// Répète appel(fait), qui transfère à partir de l'octet fait et rend ce qu'a rendu pread ou
// pwrite, jusqu'à taille octets.
template <typename Appel>
bool transfererTout(std::size_t taille, Appel appel)
{
    std::size_t fait = 0;
    while (fait < taille) {
        ssize_t n = appel(fait);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            errno = n == 0 ? EIO : errno;
            return false;
        }
        fait += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool lireEnEntier(int fd, char* debut, std::size_t taille, off_t position)
{
    return transfererTout(taille, [&](std::size_t fait) {
        return pread(fd, debut + fait, taille - fait, position + static_cast<off_t>(fait));
    });
}

bool ecrireEnEntier(int fd, const char* debut, std::size_t taille, off_t position)
{
    return transfererTout(taille, [&](std::size_t fait) {
        return pwrite(fd, debut + fait, taille - fait, position + static_cast<off_t>(fait));
    });
}

bool pointDeMontage(int fd, int dossier)
{
    struct statx etat {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &etat) == 0 &&
        (etat.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (etat.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    struct stat fichier {};
    struct stat parent {};
    return fstat(fd, &fichier) == 0 && fstat(dossier, &parent) == 0 &&
           fichier.st_dev != parent.st_dev; // un noyau d'avant 5.8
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

void donnerDroitsNouveaux(int fd, int dossier)
{
    struct stat etat {};
    if (fstat(dossier, &etat) == 0) {
        fchmod(fd, droitsNouveaux(etat, DROITS_NOUVEAU));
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
    // Par le dossier ouvert, jamais par son nom : un lien mis à sa place entre-temps ne
    // changerait pas les droits d'un autre dossier.
    int fd = open(DOSSIER_DONNEES, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat ici {};
    if (fd >= 0 && stat(".", &ici) == 0) {
        fchmod(fd, droitsNouveaux(ici, DROITS_DOSSIER) | (ici.st_mode & S_ISGID));
    }
    if (fd >= 0) {
        close(fd);
    }
    return true;
}

bool dossierDonneesAbsent()
{
    struct stat etat {};
    return lstat(DOSSIER_DONNEES, &etat) != 0 && errno == ENOENT;
}
