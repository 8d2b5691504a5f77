// Le verrou des sauvegardes. Toutes les exécutions passent l'une après l'autre : chacune
// prend un verrou flock exclusif sur le fichier ordinaire « .magasin-verrou » du dossier qui
// contient le fichier qu'elle remplace (créé au besoin, jamais renommé ni effacé : un système
// de fichiers en réseau transmet ce verrou à son serveur), ou, quand ce fichier ne peut ni
// s'ouvrir ni se créer, sur le dossier lui-même. Le noyau rend le verrou si le processus
// meurt. Un appelant peut le tenir le temps de plusieurs écritures.
#include "es/temps.hpp"
#include "store/fichier.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* NOM_VERROU = ".magasin-verrou";
constexpr long ATTENTE_AVANT_MESSAGE_MS = 2000;
constexpr long PAS_D_ATTENTE_MS = 10;

bool bloquerSurVerrou(int fd)
{
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) { // un signal de fin attend la fin de la sauvegarde
            return false;
        }
    }
    return true;
}

// Prend le verrou ; au-delà de deux secondes d'attente, le dit une fois et attend encore.
bool prendreVerrou(int fd)
{
    long long limite = maintenantMs() + ATTENTE_AVANT_MESSAGE_MS;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return false;
        }
        if (maintenantMs() >= limite) {
            afficherErreur("Sauvegarde en attente : une autre séance de magasin enregistre dans "
                           "donnee/...\n");
            return bloquerSurVerrou(fd);
        }
        patienterMs(PAS_D_ATTENTE_MS);
    }
    return true;
}

// Donne au fichier de verrou fd, tout juste créé, le groupe de son dossier et les droits de
// ceux qui peuvent écrire dans ce dossier, et d'eux seuls : qui ne peut pas enregistrer ne
// peut pas non plus tenir le verrou, et arrêter ainsi les sauvegardes du magasin.
void donnerDroitsDuVerrou(int fd, int dossierOuvert)
{
    struct stat dossier {};
    if (fstat(dossierOuvert, &dossier) != 0) {
        return;
    }
    if (fchown(fd, static_cast<uid_t>(-1), dossier.st_gid) != 0) {
        // le groupe reste celui du compte : le verrou est alors moins partagé
    }
    mode_t droits = S_IRUSR | S_IWUSR;
    droits |= (dossier.st_mode & S_IWGRP) != 0 ? (S_IRGRP | S_IWGRP) : 0;
    droits |= (dossier.st_mode & S_IWOTH) != 0 ? (S_IROTH | S_IWOTH) : 0;
    fchmod(fd, droits);
}

// Ouvre le fichier de verrou d'un dossier, créé s'il manque ; -1, errno posé, s'il ne peut
// ni s'ouvrir ni se créer, et existant vrai s'il est là (ou n'est pas un fichier ordinaire)
// sans que ce compte puisse l'ouvrir. Un fichier que ce compte ne peut pas écrire se
// verrouille quand même, en lecture : tous prennent ainsi le même verrou.
int ouvrirFichierVerrou(int dossier, bool& existant)
{
    existant = false;
    constexpr int options = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(dossier, NOM_VERROU, O_RDWR | O_CREAT | O_EXCL | options, 0600);
    if (fd >= 0) {
        donnerDroitsDuVerrou(fd, dossier);
    } else if (errno == EEXIST) {
        existant = true;
        fd = openat(dossier, NOM_VERROU, O_RDWR | options);
        if (fd < 0 && errno == EACCES) {
            fd = openat(dossier, NOM_VERROU, O_RDONLY | options);
        }
    }
    struct stat etat {};
    if (fd >= 0 && (fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode))) {
        close(fd);
        fd = -1;
        existant = true;
        errno = EINVAL;
    }
    return fd;
}

// Le dossier de cible, tel que le verrou le désigne.
bool identifierDossier(const Lieu& cible, unsigned long long& appareil, unsigned long long& inode)
{
    struct stat dossier {};
    if (fstat(cible.dossier, &dossier) != 0) {
        return false;
    }
    appareil = dossier.st_dev;
    inode = dossier.st_ino;
    return true;
}

} // namespace

bool verrouiller(Verrou& verrou, const Lieu& cible)
{
    if (!identifierDossier(cible, verrou.appareil, verrou.inode)) {
        return false;
    }
    bool existant = false;
    verrou.fd = ouvrirFichierVerrou(cible.dossier, existant);
    if (verrou.fd < 0 && existant) {
        // Jamais un autre verrou que celui des autres : la sauvegarde échoue, et le dit.
        verrou.erreurFichier = errno != 0 ? errno : EACCES;
        return false;
    }
    if (verrou.fd < 0) { // un dossier qui ne prend pas de nouveau fichier : son propre verrou
        verrou.fd = ouvrirDossier(cible.dossier);
    }
    return verrou.fd >= 0 && prendreVerrou(verrou.fd);
}

bool couvre(const Verrou* tenu, const Lieu& cible)
{
    unsigned long long appareil = 0;
    unsigned long long inode = 0;
    return tenu != nullptr && tenu->fd >= 0 && identifierDossier(cible, appareil, inode) &&
           appareil == tenu->appareil && inode == tenu->inode;
}

bool verrouillerDonnees(Verrou& verrou, const char* chemin)
{
    Lieu cible;
    return creerDossierDonnees() && trouverCible(chemin, cible) && verrouiller(verrou, cible);
}

void rendreVerrou(Verrou& verrou)
{
    if (verrou.fd >= 0) {
        int erreur = errno;
        close(verrou.fd); // rend aussi le verrou flock
        verrou.fd = -1;
        errno = erreur;
    }
}

Verrou::~Verrou()
{
    rendreVerrou(*this);
}
