// Cale préchargée (LD_PRELOAD) dans le programme par certains tests.
//
// MAGASIN_MACHINE=DOSSIER : flock comme sur un partage réseau vu d'une machine. Le verrou
// d'un dossier reste local à la « machine » (il est pris sur un fichier propre à DOSSIER, et
// deux machines ne s'y rencontrent pas) ; celui d'un fichier ordinaire est partagé, comme un
// verrou que le client transmet au serveur.
//
// MAGASIN_ARRET=N : le processus s'arrête (SIGSTOP) juste avant son N-ième appel à pwrite,
// fsync ou ftruncate, pour que le test regarde les fichiers, lance une autre exécution ou
// le tue à cet endroit.
//
// MAGASIN_ARRET_OUVERTURE=NOM : le processus s'arrête (SIGSTOP) juste avant sa première
// ouverture (open, openat) d'un fichier de ce nom (la N-ième avec MAGASIN_ARRET_RANG=N),
// pour que le test change le dossier à ce moment-là.
//
// MAGASIN_HASARD_FIXE=1 : le premier appel à getrandom ne rend que des zéros, pour qu'un
// test occupe d'avance le nom que le programme tirera d'abord. Avec MAGASIN_ARRET_ECRITURES=1, les
// write sur un fichier ordinaire comptent aussi (l'ajout d'une commande au journal en est un).
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int NB_DESCRIPTEURS = 1024;
std::array<int, NB_DESCRIPTEURS> locaux = [] {
    std::array<int, NB_DESCRIPTEURS> t{};
    t.fill(-1);
    return t;
}();
int appels = 0;

template <typename F>
F suivant(const char* nom)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nom));
}

void peutEtreArreter()
{
    const char* arret = std::getenv("MAGASIN_ARRET");
    if (arret != nullptr && ++appels == std::atoi(arret)) {
        raise(SIGSTOP);
    }
}

void peutEtreArreterAvant(const char* chemin)
{
    static int vus = 0;
    const char* nom = std::getenv("MAGASIN_ARRET_OUVERTURE");
    const char* rang = std::getenv("MAGASIN_ARRET_RANG");
    int attendu = rang != nullptr ? std::atoi(rang) : 1;
    if (nom == nullptr || vus >= attendu) {
        return;
    }
    const char* barre = std::strrchr(chemin, '/');
    if (std::strcmp(barre != nullptr ? barre + 1 : chemin, nom) == 0 && ++vus == attendu) {
        raise(SIGSTOP);
    }
}

// Les droits passés à open ou openat, qui n'en ont que pour créer un fichier.
mode_t droitsDe(int options, va_list& suite)
{
    bool cree = (options & O_CREAT) != 0 || (options & O_TMPFILE) == O_TMPFILE;
    return cree ? static_cast<mode_t>(va_arg(suite, unsigned)) : 0;
}

// Le fichier qui porte, sur cette machine seulement, le verrou du dossier fd.
int verrouLocal(int fd, const struct stat& dossier)
{
    if (fd < 0 || fd >= NB_DESCRIPTEURS) {
        return -1;
    }
    if (locaux[fd] < 0) {
        char nom[4096];
        std::snprintf(nom, sizeof nom, "%s/verrou-%lu-%lu", std::getenv("MAGASIN_MACHINE"),
                      static_cast<unsigned long>(dossier.st_dev),
                      static_cast<unsigned long>(dossier.st_ino));
        locaux[fd] = open(nom, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    return locaux[fd];
}

} // namespace

extern "C" int flock(int fd, int operation)
{
    static auto vrai = suivant<int (*)(int, int)>("flock");
    struct stat etat {};
    if (std::getenv("MAGASIN_MACHINE") != nullptr && fstat(fd, &etat) == 0 &&
        S_ISDIR(etat.st_mode)) {
        return vrai(verrouLocal(fd, etat), operation);
    }
    return vrai(fd, operation);
}

extern "C" int close(int fd)
{
    static auto vrai = suivant<int (*)(int)>("close");
    if (fd >= 0 && fd < NB_DESCRIPTEURS && locaux[fd] >= 0) {
        vrai(locaux[fd]);
        locaux[fd] = -1;
    }
    return vrai(fd);
}

extern "C" int open(const char* chemin, int options, ...)
{
    static auto vrai = suivant<int (*)(const char*, int, ...)>("open");
    va_list suite;
    va_start(suite, options);
    mode_t droits = droitsDe(options, suite);
    va_end(suite);
    peutEtreArreterAvant(chemin);
    return vrai(chemin, options, droits);
}

extern "C" int openat(int dossier, const char* chemin, int options, ...)
{
    static auto vrai = suivant<int (*)(int, const char*, int, ...)>("openat");
    va_list suite;
    va_start(suite, options);
    mode_t droits = droitsDe(options, suite);
    va_end(suite);
    peutEtreArreterAvant(chemin);
    return vrai(dossier, chemin, options, droits);
}

extern "C" ssize_t pwrite(int fd, const void* tampon, size_t taille, off_t position)
{
    static auto vrai = suivant<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    peutEtreArreter();
    return vrai(fd, tampon, taille, position);
}

extern "C" ssize_t write(int fd, const void* tampon, size_t taille)
{
    static auto vrai = suivant<ssize_t (*)(int, const void*, size_t)>("write");
    struct stat etat {};
    if (std::getenv("MAGASIN_ARRET_ECRITURES") != nullptr && fstat(fd, &etat) == 0 &&
        S_ISREG(etat.st_mode)) {
        peutEtreArreter();
    }
    return vrai(fd, tampon, taille);
}

extern "C" ssize_t getrandom(void* tampon, size_t taille, unsigned int options)
{
    static auto vrai = suivant<ssize_t (*)(void*, size_t, unsigned int)>("getrandom");
    static bool premier = true;
    if (premier && std::getenv("MAGASIN_HASARD_FIXE") != nullptr) {
        premier = false;
        std::memset(tampon, 0, taille);
        return static_cast<ssize_t>(taille);
    }
    return vrai(tampon, taille, options);
}

extern "C" int fsync(int fd)
{
    static auto vrai = suivant<int (*)(int)>("fsync");
    peutEtreArreter();
    return vrai(fd);
}

extern "C" int ftruncate(int fd, off_t longueur)
{
    static auto vrai = suivant<int (*)(int, off_t)>("ftruncate");
    peutEtreArreter();
    return vrai(fd, longueur);
}
