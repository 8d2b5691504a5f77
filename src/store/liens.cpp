// La règle des liens : un fichier de données qui est un lien symbolique le reste, et c'est sa
// cible qui est lue, remplacée ou créée. Un lien posé dans un dossier où le groupe ou les
// autres écrivent n'est suivi que s'il appartient à l'utilisateur, au propriétaire du
// dossier ou à root (la règle fs.protected_symlinks du noyau, étendue à tout dossier
// partagé) : le chargement comme la sauvegarde résolvent le chemin ici, et un lien refusé
// est un fichier qui ne s'ouvre pas.
#include "store/fichier.hpp"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LIENS_MAX = 40; // comme le noyau, avant ELOOP

// Vrai si le lien lien, d'état etat, peut être suivi : hors d'un dossier où le groupe ou
// les autres écrivent, ou posé par l'utilisateur, le propriétaire du dossier ou root.
bool lienPermis(const char* lien, const struct stat& etat)
{
    struct stat dossier {};
    if (!etatDuDossier(lien, dossier)) {
        return false;
    }
    if ((dossier.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    return etat.st_uid == geteuid() || etat.st_uid == dossier.st_uid || etat.st_uid == 0;
}

// Un lien de plus sur le chemin de cible : cible devient ce qu'il désigne. Faux, errno posé
// (EACCES pour un lien qu'un autre compte a posé).
bool suivreLien(Chemin& cible, const struct stat& etat)
{
    if (!lienPermis(cible.data(), etat)) {
        errno = EACCES;
        return false;
    }
    Chemin lien{};
    ssize_t n = readlink(cible.data(), lien.data(), lien.size() - 1);
    if (n < 0) {
        return false;
    }
    lien[static_cast<std::size_t>(n)] = '\0';
    Chemin dossier{};
    const char* nom = nullptr;
    separer(cible.data(), dossier, nom);
    return lien[0] == '/' ? composer(cible, "%s%s", lien.data(), "")
                          : composer(cible, "%s/%s", dossier.data(), lien.data());
}

} // namespace

// Le fichier que désigne chemin : chemin lui-même, ou, s'il est un lien, le bout de la chaîne
// de liens, suivie lien par lien depuis le dossier de chacun, même quand ce bout n'existe pas
// encore. Le dossier donnee/ lui-même, s'il est un lien, suit la même règle.
bool trouverCible(const char* chemin, Chemin& cible)
{
    struct stat etat {};
    if (lstat(DOSSIER_DONNEES, &etat) == 0 && S_ISLNK(etat.st_mode) &&
        !lienPermis(DOSSIER_DONNEES, etat)) {
        errno = EACCES;
        return false;
    }
    if (!composer(cible, "%s%s", chemin, "")) {
        return false;
    }
    for (int sauts = 0; sauts < LIENS_MAX; ++sauts) {
        if (lstat(cible.data(), &etat) != 0) {
            return errno == ENOENT;
        }
        if (!S_ISLNK(etat.st_mode)) {
            return true;
        }
        if (!suivreLien(cible, etat)) {
            return false;
        }
    }
    errno = ELOOP;
    return false;
}
