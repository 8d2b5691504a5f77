// La règle des liens : un fichier de données qui est un lien symbolique le reste, et c'est sa
// cible qui est lue, remplacée ou créée. Un lien posé dans un dossier où le groupe ou les
// autres écrivent n'est suivi que s'il appartient à l'utilisateur, au propriétaire du
// dossier ou à root (la règle fs.protected_symlinks du noyau, étendue à tout dossier
// partagé) : le chargement comme la sauvegarde résolvent le chemin ici, et un lien refusé
// est un fichier qui ne s'ouvre pas.
//
// La résolution va de descripteur en descripteur (openat, O_PATH, O_NOFOLLOW) : chaque
// composant est ouvert avant d'être regardé, si bien que ce qui est vérifié est ce qui sera
// utilisé, même si quelqu'un remplace un dossier par un lien pendant ce temps. Un « .. »
// ramène au dossier par lequel la résolution est passée, ou la fait échouer : un dossier
// déplacé pendant ce temps ne mène jamais ailleurs.
#include "store/fichier.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LIENS_MAX = 40; // comme le noyau, avant ELOOP
constexpr int OUVERTURE = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// Vrai si le lien d'état lien, posé dans le dossier ouvert dossier, peut être suivi : hors
// d'un dossier où le groupe ou les autres écrivent, ou posé par l'utilisateur, le
// propriétaire du dossier ou root.
bool lienPermis(int dossier, const struct stat& lien)
{
    struct stat etat {};
    if (fstat(dossier, &etat) != 0) {
        return false;
    }
    if ((etat.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    return lien.st_uid == geteuid() || lien.st_uid == etat.st_uid || lien.st_uid == 0;
}

// Remplace le dossier de lieu par fd (qui lui appartient désormais).
void entrer(Lieu& lieu, int fd)
{
    if (lieu.dossier >= 0) {
        close(lieu.dossier);
    }
    lieu.dossier = fd;
}

// Le lien lieu.nom, dans le dossier de lieu, s'il est permis : ce qu'il désigne, suivi de
// apres (ce qui restait à résoudre après lui), devient reste ; un lien absolu repart de la
// racine. Le lien est ouvert avant d'être regardé : la règle juge celui qui est lu. Faux,
// errno posé (EACCES pour un lien qu'un autre compte a posé, EAGAIN s'il a été remplacé
// entre-temps par autre chose qu'un lien).
bool suivreLien(Lieu& lieu, const char* apres, Chemin& reste)
{
    int fd = openat(lieu.dossier, lieu.nom.data(), OUVERTURE);
    if (fd < 0) {
        return false;
    }
    struct stat etat {};
    Chemin lien{};
    ssize_t n = -1;
    if (fstat(fd, &etat) == 0) {
        if (!S_ISLNK(etat.st_mode)) {
            errno = EAGAIN;
        } else if (!lienPermis(lieu.dossier, etat)) {
            errno = EACCES;
        } else {
            n = readlinkat(fd, "", lien.data(), lien.size() - 1);
        }
    }
    int erreur = errno;
    close(fd);
    if (n < 0) {
        errno = erreur;
        return false;
    }
    lien[static_cast<std::size_t>(n)] = '\0';
    Chemin suite{};
    if (!composer(suite, "%s%s", lien.data(), apres)) { // apres commence par « / », ou est vide
        return false;
    }
    if (suite[0] == '/') {
        int racine = open("/", OUVERTURE | O_DIRECTORY);
        if (racine < 0) {
            return false;
        }
        entrer(lieu, racine);
    }
    reste = suite;
    return true;
}

// Pose dans nom le composant qui commence en c (après ses barres), et avance c juste après
// lui ; dernier dit s'il ne reste rien ensuite. Un chemin fini donne « . ». Faux,
// ENAMETOOLONG, pour un composant trop long.
bool composantSuivant(const char*& c, Chemin& nom, bool& dernier)
{
    while (*c == '/') {
        ++c;
    }
    const char* debut = c;
    while (*c != '\0' && *c != '/') {
        ++c;
    }
    auto n = static_cast<std::size_t>(c - debut);
    const char* apres = c;
    while (*apres == '/') {
        ++apres;
    }
    dernier = *apres == '\0';
    if (n >= nom.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (n == 0) {
        debut = ".";
        n = 1;
    }
    std::memcpy(nom.data(), debut, n);
    nom[n] = '\0';
    return true;
}

// Note le dossier de lieu comme traversé, avant d'en descendre. Faux, errno posé
// (ENAMETOOLONG au-delà de PROFONDEUR_MAX).
bool traverser(const Lieu& lieu, Traversee& traversee)
{
    struct stat etat {};
    if (traversee.nb == PROFONDEUR_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (fstat(lieu.dossier, &etat) != 0) {
        return false;
    }
    traversee.appareil[traversee.nb] = etat.st_dev;
    traversee.inode[traversee.nb] = etat.st_ino;
    ++traversee.nb;
    return true;
}

// Remonte d'un dossier : au dossier traversé juste avant, qui doit être le parent de celui
// qu'on tient (EAGAIN sinon : l'un des deux a été déplacé entre-temps). Sans dossier
// traversé, le parent du départ (la racine reste la racine). Faux, errno posé.
bool remonter(Lieu& lieu, Traversee& traversee)
{
    int fd = openat(lieu.dossier, "..", OUVERTURE | O_DIRECTORY);
    if (fd < 0) {
        return false;
    }
    if (traversee.nb > 0) {
        int n = --traversee.nb;
        struct stat etat {};
        bool lu = fstat(fd, &etat) == 0;
        if (!lu || etat.st_dev != traversee.appareil[n] || etat.st_ino != traversee.inode[n]) {
            int erreur = lu ? EAGAIN : errno;
            close(fd);
            errno = erreur;
            return false;
        }
    }
    entrer(lieu, fd);
    return true;
}

// Résout chemin depuis le dossier de lieu (déjà ouvert) ; voir trouverDossier et
// trouverCible. Chaque composant est regardé par son nom (le noyau refait alors une
// recherche qu'un partage réseau dit périmée) ; ce qui est ouvert ensuite l'est sans suivre
// de lien, et n'est donc que ce qui vient d'être regardé, ou un échec.
bool resoudre(Lieu& lieu, const char* chemin, bool suivreDernier)
{
    Chemin reste{};
    if (!composer(reste, "%s%s", chemin, "")) {
        return false;
    }
    int sauts = 0;
    Traversee& traversee = lieu.traversee;
    const char* c = reste.data();
    for (;;) {
        bool dernier = false;
        if (!composantSuivant(c, lieu.nom, dernier)) {
            return false;
        }
        if (std::strcmp(lieu.nom.data(), ".") == 0 && !dernier) {
            continue;
        }
        if (dernier && !suivreDernier) {
            return true;
        }
        if (std::strcmp(lieu.nom.data(), "..") == 0 && !dernier) {
            if (!remonter(lieu, traversee)) {
                return false;
            }
            continue;
        }
        struct stat etat {};
        if (fstatat(lieu.dossier, lieu.nom.data(), &etat, AT_SYMLINK_NOFOLLOW) != 0) {
            return dernier && errno == ENOENT; // un fichier à créer
        }
        if (S_ISLNK(etat.st_mode)) {
            if (++sauts > LIENS_MAX) {
                errno = ELOOP;
                return false;
            }
            if (!suivreLien(lieu, c, reste)) {
                return false;
            }
            if (reste[0] == '/') { // reparti de la racine
                traversee.nb = 0;
            }
            c = reste.data();
            continue;
        }
        if (dernier) { // le fichier lui-même : ce qu'il est, l'ouverture le dira
            return true;
        }
        // Un dossier (ENOTDIR s'il a été remplacé entre-temps par autre chose).
        int fd = openat(lieu.dossier, lieu.nom.data(), OUVERTURE | O_DIRECTORY);
        if (fd < 0) {
            return false;
        }
        if (!traverser(lieu, traversee)) {
            int erreur = errno;
            close(fd);
            errno = erreur;
            return false;
        }
        entrer(lieu, fd);
    }
}

// Ouvre dans lieu le point de départ de chemin : la racine, ou le dossier courant.
bool partir(Lieu& lieu, const char* chemin)
{
    lieu.traversee.nb = 0;
    entrer(lieu, open(chemin[0] == '/' ? "/" : ".", OUVERTURE | O_DIRECTORY));
    return lieu.dossier >= 0;
}

} // namespace

bool trouverDossier(const char* chemin, Lieu& lieu)
{
    return partir(lieu, chemin) && resoudre(lieu, chemin, false);
}

bool trouverCible(const char* chemin, Lieu& cible)
{
    return partir(cible, chemin) && resoudre(cible, chemin, true);
}

bool suivreNom(const Lieu& depart, Lieu& cible)
{
    entrer(cible, fcntl(depart.dossier, F_DUPFD_CLOEXEC, 0));
    cible.traversee = depart.traversee;
    return cible.dossier >= 0 && resoudre(cible, depart.nom.data(), true);
}

Lieu::~Lieu()
{
    if (dossier >= 0) {
        int erreur = errno;
        close(dossier);
        errno = erreur;
    }
}
