// Démarrage du programme : les arguments de la ligne de commande et les signaux.
//
// SIGPIPE et SIGXFSZ sont ignorés : l'écriture ratée devient une erreur comme une autre, et
// la séance va jusqu'à sa sauvegarde. SIGHUP (terminal fermé) et SIGTERM finissent la séance
// comme la fin de l'entrée : le gestionnaire lève un drapeau, que la lecture regarde avant
// chaque attente, et branche l'entrée standard sur /dev/null, pour qu'un signal arrivé entre
// ce regard et l'attente la finisse aussi ; une sortie bloquée est branchée sur /dev/null de
// même, et le statut de fin dit alors que la sortie n'a pas pu s'écrire. Un SIGHUP ignoré au
// lancement (nohup) le reste.
// SIGINT garde son effet : Ctrl-C quitte aussitôt sans rien écrire.
#include "console/console.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#ifndef MAGASIN_VERSION
#define MAGASIN_VERSION "inconnue"
#endif

namespace {

// L'état qu'un gestionnaire de signal partage avec le programme ne peut vivre qu'ici.
volatile std::sig_atomic_t signalDeFin = 0;
volatile std::sig_atomic_t sortiesJetees = 0;
int entreeVide = -1; // /dev/null, ouverts d'avance : le gestionnaire ne fait que dup2
int sortieVide = -1;

// Une sortie qui ne prend plus rien (tube plein que personne ne lit, terminal arrêté par
// Ctrl-S) ne doit pas retenir la fin de la séance : ce qui lui reste à recevoir est jeté.
void jeterSiBloquee(int fd)
{
    pollfd sortie{fd, POLLOUT, 0};
    if (sortieVide >= 0 && poll(&sortie, 1, 0) == 0) {
        dup2(sortieVide, fd);
        sortiesJetees = 1;
    }
}

extern "C" void surSignalDeFin(int /*numero*/)
{
    int erreur = errno;
    signalDeFin = 1;
    if (entreeVide >= 0) {
        dup2(entreeVide, STDIN_FILENO);
    }
    jeterSiBloquee(STDOUT_FILENO);
    jeterSiBloquee(STDERR_FILENO);
    errno = erreur;
}

void poser(int numero, void (*action)(int))
{
    struct sigaction reaction {};
    reaction.sa_handler = action;
    sigemptyset(&reaction.sa_mask);
    reaction.sa_flags = 0; // sans SA_RESTART : une lecture en attente est interrompue
    sigaction(numero, &reaction, nullptr);
}

bool ignoreAuLancement(int numero)
{
    struct sigaction actuelle {};
    return sigaction(numero, nullptr, &actuelle) == 0 && actuelle.sa_handler == SIG_IGN;
}

void preparerSignaux()
{
    poser(SIGPIPE, SIG_IGN);
    poser(SIGXFSZ, SIG_IGN);
    entreeVide = open("/dev/null", O_RDONLY | O_CLOEXEC);
    sortieVide = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (!ignoreAuLancement(SIGHUP)) {
        poser(SIGHUP, surSignalDeFin);
    }
    poser(SIGTERM, surSignalDeFin);
}

void afficherUsage(std::FILE* flux)
{
    std::fprintf(flux, "Usage : magasin [--help | --version]\n"
                       "Caisse en console d'un magasin dont les clients emportent leur commande.\n"
                       "Sans argument, choisit l'interface (responsable ou client) et travaille\n"
                       "sur donnee/articles.txt et donnee/client.txt du dossier courant.\n"
                       "  --help     affiche cette aide et quitte\n"
                       "  --version  affiche la version et quitte\n");
}

} // namespace

bool finDemandee()
{
    return signalDeFin != 0;
}

bool sortieJetee()
{
    return sortiesJetees != 0;
}

int demarrer(int argc, char** argv)
{
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            afficherUsage(stdout);
            return statutApresSortie(STATUT_REUSSI);
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("magasin %s\n", MAGASIN_VERSION);
            return statutApresSortie(STATUT_REUSSI);
        }
        const char* inconnu = argv[1];
        if (std::strcmp(inconnu, "--help") == 0 || std::strcmp(inconnu, "--version") == 0) {
            inconnu = argv[2];
        }
        std::fprintf(stderr, "magasin : argument inconnu : %s\n", inconnu);
        afficherUsage(stderr);
        return STATUT_USAGE;
    }
    preparerSignaux();
    declarerEntreeTerminal(isatty(STDIN_FILENO) == 1);
    return lancerMagasin();
}
