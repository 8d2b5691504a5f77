// La règle des liens : un fichier de données qui est un lien symbolique le reste, et c'est sa
// cible qui est lue, remplacée ou créée. Un lien posé dans un dossier où le groupe ou les
// autres écrivent n'est suivi que s'il appartient à l'utilisateur, au propriétaire du
// dossier ou à root (la règle fs.protected_symlinks du noyau, étendue à tout dossier
// partagé) : le chargement comme la sauvegarde résolvent le chemin ici, et un lien refusé
// est un fichier qui ne s'ouvre pas.
#include "store/fichier.hpp"

#include <cerrno>
#include <cstring>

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

// Ajoute le composant nom (de longueur n) au chemin résolu fait, ou, pour « .. », en
// retire le dernier. Faux, ENAMETOOLONG, s'il n'y tient pas.
bool avancer(Chemin& fait, const char* nom, std::size_t n)
{
    std::size_t longueur = std::strlen(fait.data());
    bool remonter = n == 2 && nom[0] == '.' && nom[1] == '.';
    if (remonter && std::strcmp(fait.data(), "/") == 0) {
        return true;
    }
    const char* dernier = std::strrchr(fait.data(), '/');
    const char* fin = dernier != nullptr ? dernier + 1 : fait.data();
    if (remonter && longueur > 0 && std::strcmp(fin, "..") != 0) {
        std::size_t coupe =
            dernier == nullptr ? 0 : static_cast<std::size_t>(dernier - fait.data());
        fait[coupe == 0 && fait[0] == '/' ? 1 : coupe] = '\0';
        return true;
    }
    bool barre = longueur > 0 && fait[longueur - 1] != '/';
    if (longueur + (barre ? 1 : 0) + n + 1 > fait.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (barre) {
        fait[longueur++] = '/';
    }
    std::memcpy(fait.data() + longueur, nom, n);
    fait[longueur + n] = '\0';
    return true;
}

// Le lien candidat, permis : ce qu'il désigne, suivi de ce qui restait à résoudre après
// lui, devient le reste. Faux, errno posé (EACCES pour un lien qu'un autre compte a posé).
bool suivreLien(const Chemin& candidat, const struct stat& etat, const char* apres, Chemin& reste)
{
    if (!lienPermis(candidat.data(), etat)) {
        errno = EACCES;
        return false;
    }
    Chemin lien{};
    ssize_t n = readlink(candidat.data(), lien.data(), lien.size() - 1);
    if (n < 0) {
        return false;
    }
    lien[static_cast<std::size_t>(n)] = '\0';
    return composer(reste, "%s%s", lien.data(), apres); // apres commence par « / », ou est vide
}

} // namespace

// Le fichier que désigne chemin, résolu composant après composant depuis le dossier courant
// (ou la racine) : chaque lien rencontré, qu'il soit le fichier lui-même, le dossier donnee
// ou un dossier sur le chemin de sa cible, suit la règle des liens. Un composant absent finit
// la résolution : la suite est gardée telle quelle, le fichier pouvant être à créer.
bool trouverCible(const char* chemin, Chemin& cible)
{
    Chemin reste{};
    if (!composer(reste, "%s%s", chemin, "")) {
        return false;
    }
    cible.fill('\0');
    cible[0] = reste[0] == '/' ? '/' : '\0';
    int sauts = 0;
    const char* c = reste.data();
    while (*c != '\0') {
        while (*c == '/') {
            ++c;
        }
        const char* debut = c;
        while (*c != '\0' && *c != '/') {
            ++c;
        }
        auto n = static_cast<std::size_t>(c - debut);
        if (n == 0 || (n == 1 && debut[0] == '.')) {
            continue;
        }
        Chemin candidat = cible;
        if (!avancer(candidat, debut, n)) {
            return false;
        }
        struct stat etat {};
        bool remonte = n == 2 && debut[0] == '.' && debut[1] == '.';
        if (remonte || lstat(candidat.data(), &etat) != 0) {
            if (!remonte && errno != ENOENT) {
                return false;
            }
            if (!remonte) { // absent : le reste tel quel
                return composer(cible, "%s%s", candidat.data(), c);
            }
            cible = candidat;
            continue;
        }
        if (!S_ISLNK(etat.st_mode)) {
            cible = candidat;
            continue;
        }
        if (++sauts > LIENS_MAX) {
            errno = ELOOP;
            return false;
        }
        Chemin suite{};
        if (!suivreLien(candidat, etat, c, suite)) {
            return false;
        }
        if (suite[0] == '/') {
            cible.fill('\0');
            cible[0] = '/';
        }
        reste = suite;
        c = reste.data();
    }
    if (cible[0] == '\0') {
        cible[0] = '.';
    }
    return true;
}
