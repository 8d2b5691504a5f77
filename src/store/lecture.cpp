// La lecture des fichiers de données : ouverture sans jamais bloquer, empreintes, fin de
// lecture. Une lecture tient un verrou flock partagé sur le fichier lu, qu'une réécriture en
// place tient exclusif le temps d'écrire : elle ne lit jamais l'ancien et le nouveau mêlés.
// Elle n'attend ce verrou que deux secondes au plus (une réécriture arrêtée en route ne
// l'arrête pas), et lit alors quand même.
//
// Sur un partage réseau (GlusterFS, NFS), chaque machine garde en cache, une seconde
// environ, le fichier qu'un nom désignait : une autre machine qui l'a remplacé entre-temps,
// et la lecture trouverait l'ancien (qui perdrait ce que l'autre a enregistré) ou un
// « Stale file handle ». Le fichier ouvert est donc comparé à la liste du dossier, que le
// serveur donne toujours à jour, et rouvert tant qu'ils diffèrent, deux secondes au plus ;
// un fichier monté à cette place, que la liste ne connaît pas, est lu tel quel.
#include "es/temps.hpp"
#include "store/commandes.hpp"
#include "store/fichier.hpp"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long ATTENTE_LECTURE_MS = 2000;
constexpr long PAS_LECTURE_MS = 10;
constexpr int ESSAIS_A_JOUR = 40; // 40 × 50 ms : plus que la seconde du cache d'un partage
constexpr long PAS_A_JOUR_MS = 50;

// L'inode que la liste du dossier de cible donne à son nom, lue du serveur sur un partage
// réseau ; 0 si le nom n'y est pas, ou si la liste ne se lit pas.
unsigned long long inodeListe(const Lieu& cible)
{
    DIR* liste = ouvrirListe(cible.dossier);
    if (liste == nullptr) {
        return 0;
    }
    unsigned long long inode = 0;
    for (const dirent* e = readdir(liste); e != nullptr && inode == 0; e = readdir(liste)) {
        if (std::strcmp(e->d_name, cible.nom.data()) == 0) {
            inode = e->d_ino;
        }
    }
    closedir(liste);
    return inode;
}

// Le verrou partagé de la lecture de fd, attendu deux secondes au plus ; un système de
// fichiers sans verrous lit sans lui.
void partagerLecture(int fd)
{
    for (long attendu = 0; attendu < ATTENTE_LECTURE_MS;) {
        if (flock(fd, LOCK_SH | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) {
            return;
        }
        if (errno == EWOULDBLOCK) {
            patienterMs(PAS_LECTURE_MS);
            attendu += PAS_LECTURE_MS;
        }
    }
}

Empreinte empreinteDe(const struct stat& etat)
{
    Empreinte e;
    e.appareil = etat.st_dev;
    e.inode = etat.st_ino;
    e.taille = etat.st_size;
    e.secondes = etat.st_mtim.tv_sec;
    e.nanosecondes = etat.st_mtim.tv_nsec;
    e.connue = true;
    return e;
}

} // namespace

Empreinte empreinteOuverte(int fd)
{
    struct stat etat {};
    return fstat(fd, &etat) == 0 ? empreinteDe(etat) : Empreinte{};
}

Empreinte empreinteActuelle(const Lieu& cible)
{
    struct stat etat {};
    return fstatat(cible.dossier, cible.nom.data(), &etat, AT_SYMLINK_NOFOLLOW) == 0
               ? empreinteDe(etat)
               : Empreinte{};
}

Empreinte empreinteDonnees(const char* chemin)
{
    Lieu cible;
    return trouverCible(chemin, cible) ? empreinteActuelle(cible) : Empreinte{};
}

bool memeEmpreinte(const Empreinte& a, const Empreinte& b)
{
    return a.connue == b.connue && a.appareil == b.appareil && a.inode == b.inode &&
           a.taille == b.taille && a.secondes == b.secondes && a.nanosecondes == b.nanosecondes;
}

Lecture::~Lecture()
{
    if (fichier != nullptr) {
        int erreur = errno;
        std::fclose(fichier); // en lecture seule : rien ne peut s'y perdre
        errno = erreur;
    }
}

std::FILE* ouvrirEnLecture(int dossier, const char* nom)
{
    int fd = openat(dossier, nom, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat etat {};
    bool lu = fstat(fd, &etat) == 0;
    if (!lu || !S_ISREG(etat.st_mode)) {
        int erreur = !lu ? errno : S_ISDIR(etat.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = erreur;
        return nullptr;
    }
    partagerLecture(fd);
    std::FILE* fichier = fdopen(fd, "r");
    if (fichier == nullptr) {
        int erreur = errno;
        close(fd);
        errno = erreur;
    }
    return fichier;
}

std::FILE* ouvrirAJour(const Lieu& cible)
{
    for (int essai = 0;; ++essai) {
        std::FILE* fichier = ouvrirEnLecture(cible.dossier, cible.nom.data());
        if (fichier == nullptr && errno != ESTALE) {
            return nullptr;
        }
        struct stat etat {};
        if (fichier != nullptr && fstat(fileno(fichier), &etat) == 0 &&
            (inodeListe(cible) == etat.st_ino || pointDeMontage(fileno(fichier), cible.dossier))) {
            return fichier;
        }
        if (fichier != nullptr && inodeListe(cible) == 0 && essai > 0) {
            return fichier; // une liste qui ne dit rien (droits) ne doit pas tout arrêter
        }
        if (fichier != nullptr) {
            std::fclose(fichier);
        }
        if (essai + 1 >= ESSAIS_A_JOUR) {
            errno = ESTALE;
            return nullptr;
        }
        patienterMs(PAS_A_JOUR_MS);
    }
}

std::FILE* ouvrirDonnees(const char* chemin)
{
    Lieu cible;
    return trouverCible(chemin, cible) ? ouvrirAJour(cible) : nullptr;
}

bool conclureLecture(std::FILE* fichier, const char* chemin, int nbLus, bool illisible, bool plein,
                     bool signaler)
{
    illisible = !plein && (illisible || std::ferror(fichier) != 0);
    if (illisible && signaler) {
        afficherErreur("Attention : %s est illisible à partir de l'enregistrement n° %d ; la "
                       "suite du fichier est ignorée.\n",
                       chemin, nbLus + 1);
    }
    return illisible || plein;
}

int erreurDeLecture(const char*& chemin)
{
    for (const char* c : {CHEMIN_ARTICLES, CHEMIN_CLIENTS}) {
        Lecture lecture(ouvrirDonnees(c));
        if (lecture.fichier == nullptr && errno != ENOENT) {
            chemin = c;
            return errno != 0 ? errno : EIO;
        }
    }
    int journal = erreurDuJournal();
    if (journal != 0) {
        chemin = CHEMIN_COMMANDES;
    }
    return journal;
}

Descripteur::~Descripteur()
{
    if (fd >= 0) {
        close(fd);
    }
}
