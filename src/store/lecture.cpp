// La lecture des fichiers de données : ouverture sans jamais bloquer, empreintes, fin de
// lecture. Une lecture tient un verrou flock partagé sur le fichier lu, qu'une réécriture en
// place tient exclusif le temps d'écrire : elle ne lit jamais l'ancien et le nouveau mêlés.
// Elle n'attend ce verrou que deux secondes au plus (une réécriture arrêtée en route ne
// l'arrête pas), et lit alors quand même.
#include "store/commandes.hpp"
#include "store/fichier.hpp"

#include <cerrno>

#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long ATTENTE_LECTURE_MS = 2000;
constexpr long PAS_LECTURE_MS = 10;

// Le verrou partagé de la lecture de fd, attendu deux secondes au plus ; un système de
// fichiers sans verrous lit sans lui.
void partagerLecture(int fd)
{
    for (long attendu = 0; attendu < ATTENTE_LECTURE_MS;) {
        if (flock(fd, LOCK_SH | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) {
            return;
        }
        if (errno == EWOULDBLOCK) {
            timespec pas{0, PAS_LECTURE_MS * 1000000};
            nanosleep(&pas, nullptr);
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

Empreinte empreinteActuelle(const char* chemin)
{
    struct stat etat {};
    return stat(chemin, &etat) == 0 ? empreinteDe(etat) : Empreinte{};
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

std::FILE* ouvrirEnLecture(const char* chemin)
{
    int fd = open(chemin, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

std::FILE* ouvrirDonnees(const char* chemin)
{
    Chemin cible{};
    return trouverCible(chemin, cible) ? ouvrirEnLecture(cible.data()) : nullptr;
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
    return 0;
}
