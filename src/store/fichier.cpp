// Lecture et écriture sûres des fichiers de données, partagés entre plusieurs exécutions.
//
// Les sauvegardes de toutes les exécutions passent l'une après l'autre : chacune prend un
// verrou flock sur le dossier qui contient le fichier qu'elle remplace, liens suivis (pas de
// fichier de verrou, et le noyau le rend si le processus meurt), relit le fichier tel qu'il
// est, puis écrit le nouveau contenu dans un temporaire « <fichier>.<pid>.<n>.tmp » créé en
// exclusivité à côté de lui, sans suivre de lien. Le temporaire prend les droits, le
// propriétaire (ou au moins le groupe) de l'ancien fichier, est mis sur disque, puis renommé
// à sa place ; le dossier est mis sur disque à son tour. Un dossier qui ne peut pas recevoir
// de nouveau fichier voit son fichier réécrit en place, sous le même verrou. Un fichier de
// données qui est un lien symbolique le reste, même pendant : c'est sa cible qui est
// remplacée, ou créée. Les temporaires laissés par une exécution tuée sont effacés, sous le
// verrou, par la sauvegarde suivante du même fichier.
#include "store/fichier.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* DOSSIER_DONNEES = "donnee";
constexpr int ESSAIS_TEMPORAIRE = 100;
constexpr int TAILLE_BLOC = 4096;
constexpr int LIENS_MAX = 40;           // comme le noyau, avant ELOOP
constexpr mode_t DROITS_NOUVEAU = 0666; // comme fopen : le masque de l'utilisateur s'applique
constexpr mode_t DROITS_DOSSIER = 0777;
constexpr long ATTENTE_AVANT_MESSAGE_MS = 2000;
constexpr long PAS_D_ATTENTE_MS = 10;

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

bool estChiffres(const char*& c)
{
    const char* debut = c;
    while (*c >= '0' && *c <= '9') {
        ++c;
    }
    return c != debut;
}

// Vrai pour un temporaire du programme : « base.<pid>.<n>.tmp » ou « base.bak.<pid>.<n>.tmp ».
bool estTemporaireDe(const char* nom, const char* base)
{
    std::size_t longueur = std::strlen(base);
    if (std::strncmp(nom, base, longueur) != 0 || nom[longueur] != '.') {
        return false;
    }
    const char* c = nom + longueur + 1;
    if (std::strncmp(c, "bak.", 4) == 0) {
        c += 4;
    }
    return estChiffres(c) && *c++ == '.' && estChiffres(c) && std::strcmp(c, ".tmp") == 0;
}

// Efface, dans le dossier de chemin, les temporaires que des exécutions tuées ont laissés :
// des fichiers ordinaires seulement. Appelée sous le verrou : aucun temporaire n'est alors en
// cours d'écriture.
void effacerTemporaires(const char* chemin)
{
    Chemin dossier{};
    const char* base = nullptr;
    separer(chemin, dossier, base);
    DIR* liste = opendir(dossier.data());
    if (liste == nullptr) {
        return;
    }
    for (const dirent* entree = readdir(liste); entree != nullptr; entree = readdir(liste)) {
        struct stat etat {};
        if (estTemporaireDe(entree->d_name, base) &&
            fstatat(dirfd(liste), entree->d_name, &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(etat.st_mode)) {
            unlinkat(dirfd(liste), entree->d_name, 0);
        }
    }
    closedir(liste);
}

void synchroniserDossier(const char* chemin)
{
    Chemin dossier{};
    const char* nom = nullptr;
    separer(chemin, dossier, nom);
    int fd = open(dossier.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Le renommage a déjà eu lieu : un échec ici ne change rien à ce qui est sur disque,
        // et la sauvegarde ne doit pas se dire ratée alors que le fichier est remplacé.
        fsync(fd);
        close(fd);
    }
}

// Le fichier que remplace une sauvegarde de chemin : chemin lui-même, ou, s'il est un lien,
// le bout de la chaîne de liens, même quand celui-ci n'existe pas encore.
bool trouverCible(const char* chemin, Chemin& cible)
{
    if (!composer(cible, "%s%s", chemin, "")) {
        return false;
    }
    for (int sauts = 0; sauts < LIENS_MAX; ++sauts) {
        struct stat etat {};
        if (lstat(cible.data(), &etat) != 0) {
            return errno == ENOENT;
        }
        if (!S_ISLNK(etat.st_mode)) {
            return true;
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
        bool reussi = lien[0] == '/' ? composer(cible, "%s%s", lien.data(), "")
                                     : composer(cible, "%s/%s", dossier.data(), lien.data());
        if (!reussi) {
            return false;
        }
    }
    errno = ELOOP;
    return false;
}

bool bloquerSurVerrou(int fd)
{
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) { // un signal de fin attend la fin de la sauvegarde
            return false;
        }
    }
    return true;
}

// Millisecondes d'une horloge qui ne recule jamais.
long long maintenantMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void patienter(long ms)
{
    timespec pas{0, ms * 1000000};
    nanosleep(&pas, nullptr); // interrompu par un signal : l'essai suivant vient plus tôt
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
        patienter(PAS_D_ATTENTE_MS);
    }
    return true;
}

bool creerDossierDonnees()
{
    struct stat etat {};
    if (lstat(DOSSIER_DONNEES, &etat) == 0 || errno != ENOENT) {
        return true; // ce qui est là sera essayé tel quel
    }
    return mkdir(DOSSIER_DONNEES, DROITS_DOSSIER) == 0 || errno == EEXIST;
}

// Donne au fichier ouvert fd les droits et le propriétaire de modele ; à défaut du
// propriétaire, son groupe. Au pire le fichier garde des droits plus stricts que l'ancien.
void copierDroits(int fd, const struct stat& modele)
{
    if (fchown(fd, modele.st_uid, modele.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), modele.st_gid) != 0) {
        // le groupe reste celui de ce compte : le fichier est alors moins partagé
    }
    if (fchmod(fd, modele.st_mode & 07777) != 0) {
        // il garde les droits de création, que le masque a pu restreindre
    }
}

// Crée en exclusivité, sans suivre de lien, un temporaire neuf à côté de la cible, avec les
// droits et le propriétaire de modele (ou ceux d'un nouveau fichier). Rend le descripteur,
// ou -1, errno posé.
int creerTemporaire(Ecriture& ecriture, const struct stat* modele)
{
    mode_t droits = modele != nullptr ? (modele->st_mode & 0777) : DROITS_NOUVEAU;
    for (int n = 0; n < ESSAIS_TEMPORAIRE; ++n) {
        std::array<char, 32> suffixe{};
        std::snprintf(suffixe.data(), suffixe.size(), "%ld.%d", static_cast<long>(getpid()), n);
        if (!composer(ecriture.temporaire, "%s.%s.tmp", ecriture.cible.data(), suffixe.data())) {
            break;
        }
        int fd = open(ecriture.temporaire.data(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, droits);
        if (fd >= 0) {
            if (modele != nullptr) {
                copierDroits(fd, *modele);
            }
            return fd;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    int erreur = errno;
    ecriture.temporaire[0] = '\0'; // ce nom n'est pas à nous : ne jamais l'effacer
    errno = erreur;
    return -1;
}

// Ouvre l'écriture de ecriture.cible : un temporaire, ou, si le dossier n'en prend pas et
// que enPlace (-1 ou un descripteur ouvert en écriture sur la cible, que l'on reprend) le
// permet, la cible elle-même. Faux, errno posé.
bool ouvrirEcriture(Ecriture& ecriture, const struct stat* modele, int enPlace)
{
    int fd = creerTemporaire(ecriture, modele);
    if (fd < 0 && (errno == EACCES || errno == EPERM) && enPlace >= 0) {
        fd = enPlace;
        enPlace = -1;
        ecriture.enPlace = true;
    }
    int erreur = errno;
    if (enPlace >= 0) {
        close(enPlace);
    }
    if (fd < 0) {
        errno = erreur;
        return false;
    }
    ecriture.fichier = fdopen(fd, "w"); // sans troncature : la longueur est fixée à la fin
    if (ecriture.fichier == nullptr) {
        erreur = errno;
        close(fd);
        errno = erreur;
        return false;
    }
    return true;
}

// Le contenu écrit, vidé, mis à sa longueur s'il est en place, sur disque et fermé ; le
// temporaire renommé à la place de la cible. Faux, errno posé.
bool fermerEcriture(Ecriture& ecriture)
{
    std::FILE* fichier = ecriture.fichier;
    ecriture.fichier = nullptr;
    errno = 0;
    bool reussi = std::ferror(fichier) == 0 && std::fflush(fichier) == 0;
    if (reussi && ecriture.enPlace) {
        off_t longueur = ftello(fichier);
        reussi = longueur >= 0 && ftruncate(fileno(fichier), longueur) == 0;
    }
    reussi = reussi && fsync(fileno(fichier)) == 0;
    if (!reussi && errno == 0) {
        errno = EIO;
    }
    int erreur = errno;
    if (std::fclose(fichier) != 0 && reussi) {
        return false;
    }
    errno = erreur;
    if (!reussi || ecriture.enPlace) {
        return reussi;
    }
    if (std::rename(ecriture.temporaire.data(), ecriture.cible.data()) != 0) {
        return false;
    }
    ecriture.temporaire[0] = '\0';
    synchroniserDossier(ecriture.cible.data());
    return true;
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
    if (std::ferror(source) != 0) {
        errno = errno == 0 ? EIO : errno;
        return false;
    }
    return true;
}

// Un .bak déjà là, ouvert en écriture pour une copie en place, sans suivre de lien ; -1 s'il
// n'y en a pas d'utilisable ainsi.
int ouvrirCopieEnPlace(const char* nomCopie)
{
    int fd = open(nomCopie, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat etat {};
    if (fd >= 0 && (fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

// Garde le contenu actuel de cible dans chemin.bak, par la même écriture sûre, avec les
// mêmes droits. Le .bak n'est pas suivi s'il est un lien : le lien est remplacé.
bool conserverCopie(const char* cible, const char* chemin)
{
    std::FILE* source = ouvrirEnLecture(cible);
    if (source == nullptr) {
        return false;
    }
    Ecriture copie;
    struct stat modele {};
    bool reussi = composer(copie.cible, "%s%s", chemin, ".bak") &&
                  fstat(fileno(source), &modele) == 0 &&
                  ouvrirEcriture(copie, &modele, ouvrirCopieEnPlace(copie.cible.data())) &&
                  copierContenu(source, copie.fichier);
    int erreur = errno;
    std::fclose(source);
    errno = erreur;
    return reussi && fermerEcriture(copie);
}

} // namespace

namespace {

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

Verrou::~Verrou()
{
    if (fd >= 0) {
        int erreur = errno;
        close(fd); // rend aussi le verrou flock
        errno = erreur;
    }
}

Ecriture::~Ecriture()
{
    int erreur = errno;
    if (fichier != nullptr) {
        std::fclose(fichier);
    }
    if (temporaire[0] != '\0') {
        std::remove(temporaire.data());
    }
    errno = erreur;
}

std::FILE* ouvrirEnLecture(const char* chemin)
{
    int fd = open(chemin, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
    std::FILE* fichier = fdopen(fd, "r");
    if (fichier == nullptr) {
        int erreur = errno;
        close(fd);
        errno = erreur;
    }
    return fichier;
}

bool commencerSauvegarde(Sauvegarde& sauvegarde, const char* chemin)
{
    sauvegarde.chemin = chemin;
    if (!creerDossierDonnees() || !trouverCible(chemin, sauvegarde.cible)) {
        return false;
    }
    Chemin dossier{};
    const char* nom = nullptr;
    separer(sauvegarde.cible.data(), dossier, nom);
    sauvegarde.verrou.fd = open(dossier.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sauvegarde.verrou.fd < 0 || !prendreVerrou(sauvegarde.verrou.fd)) {
        return false;
    }
    sauvegarde.relue.fichier = ouvrirEnLecture(sauvegarde.cible.data());
    return sauvegarde.relue.fichier != nullptr || errno == ENOENT;
}

bool commencerEcriture(Sauvegarde& sauvegarde, CompteRendu& compteRendu)
{
    Ecriture& ecriture = sauvegarde.ecriture;
    effacerTemporaires(sauvegarde.cible.data());
    effacerTemporaires(sauvegarde.chemin); // ceux du .bak, toujours dans donnee/
    std::snprintf(ecriture.cible.data(), ecriture.cible.size(), "%s", sauvegarde.cible.data());
    if (sauvegarde.relue.fichier == nullptr) {
        return ouvrirEcriture(ecriture, nullptr, -1);
    }
    // Un fichier que l'on ne peut pas ouvrir en écriture n'est jamais remplacé.
    int fd = open(ecriture.cible.data(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat modele {};
    if (fd < 0 || fstat(fd, &modele) != 0) {
        int erreur = errno;
        if (fd >= 0) {
            close(fd);
        }
        errno = erreur;
        return false;
    }
    if (sauvegarde.aConserver) {
        if (!conserverCopie(ecriture.cible.data(), sauvegarde.chemin)) {
            int erreur = errno;
            close(fd);
            errno = erreur;
            return false;
        }
        compteRendu.conserve = true;
    }
    return ouvrirEcriture(ecriture, &modele, fd);
}

bool terminerEcriture(Sauvegarde& sauvegarde)
{
    return fermerEcriture(sauvegarde.ecriture);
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

bool dossierDonneesAbsent()
{
    struct stat etat {};
    return lstat(DOSSIER_DONNEES, &etat) != 0 && errno == ENOENT;
}
