// Les signaux du programme et l'attente d'une saisie.
//
// SIGPIPE et SIGXFSZ sont ignorés : l'écriture ratée devient une erreur comme une autre, et
// la séance va jusqu'à sa sauvegarde. SIGHUP (terminal fermé) et SIGTERM finissent la séance
// comme la fin de l'entrée : le gestionnaire lève un drapeau, que la lecture regarde avant
// chaque attente, et branche l'entrée standard sur /dev/null, pour qu'un signal arrivé entre
// ce regard et l'attente la finisse aussi ; une sortie bloquée est branchée sur /dev/null de
// même, et le statut de fin dit alors que la sortie n'a pas pu s'écrire. Un SIGHUP ignoré au
// lancement (nohup) le reste.
// SIGINT garde son effet : Ctrl-C quitte aussitôt sans rien écrire. Une borne, elle, ignore
// tout ce que le clavier peut envoyer (SIGINT, SIGQUIT, SIGTSTP) et les arrêts d'un
// processus en arrière-plan (SIGTTIN, SIGTTOU) : seuls SIGTERM et SIGHUP la finissent.
// Une liste qui suit le journal s'arrête sur SIGINT, SIGTERM ou SIGHUP, entre deux regards.
//
// L'inactivité d'une séance de borne compte depuis la dernière saisie : l'attente d'une
// saisie s'arrête à l'échéance, et un minuteur (SIGALRM) la rattrape quand la borne est
// bloquée sur une écriture (Arrêt défil d'une console) : la sortie en attente est alors jetée
// le temps de finir la séance, et rendue à sa fermeture.
#include "es/signaux.hpp"
#include "es/messages.hpp"
#include "es/temps.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// L'état qu'un gestionnaire de signal partage avec le programme ne peut vivre qu'ici.
volatile std::sig_atomic_t signalDeFin = 0;
volatile std::sig_atomic_t sortiesJetees = 0;
volatile std::sig_atomic_t inactiviteEchue = 0;
int entreeVide = -1; // /dev/null, ouverts d'avance : un gestionnaire ne fait que dup2
int sortieVide = -1;
int sortieOrigine = -1; // la sortie standard, reprise après une séance où elle a été jetée

// L'inactivité : la limite, et l'échéance de la séance ouverte faute de saisie d'ici là.
int inactiviteMax = 0; // secondes ; 0 : pas de limite
bool seanceOuverte = false;
long long echeanceMs = 0;

// Une sortie qui ne prend plus rien (tube plein que personne ne lit, terminal arrêté par
// Ctrl-S) ne doit pas retenir la fin de la séance : ce qui lui reste à recevoir est jeté.
bool jeterSiBloquee(int fd)
{
    pollfd sortie{fd, POLLOUT, 0};
    if (sortieVide >= 0 && poll(&sortie, 1, 0) == 0) {
        dup2(sortieVide, fd);
        return true;
    }
    return false;
}

extern "C" void surSignalDeFin(int /*numero*/)
{
    int erreur = errno;
    signalDeFin = 1;
    if (entreeVide >= 0) {
        dup2(entreeVide, STDIN_FILENO);
    }
    bool jetee = jeterSiBloquee(STDOUT_FILENO);
    jetee = jeterSiBloquee(STDERR_FILENO) || jetee;
    if (jetee) {
        sortiesJetees = 1;
    }
    errno = erreur;
}

// Un suivi du journal ne lit pas l'entrée : le drapeau suffit.
extern "C" void surArret(int /*numero*/)
{
    signalDeFin = 1;
}

// L'échéance de l'inactivité, arrivée pendant que la borne faisait autre chose qu'attendre
// une saisie : une sortie bloquée est jetée, pour que la séance puisse finir.
extern "C" void surEcheance(int /*numero*/)
{
    int erreur = errno;
    inactiviteEchue = 1;
    jeterSiBloquee(STDOUT_FILENO);
    errno = erreur;
}

void poser(int numero, void (*action)(int))
{
    struct sigaction reaction {};
    reaction.sa_handler = action;
    sigemptyset(&reaction.sa_mask);
    reaction.sa_flags = 0; // sans SA_RESTART : une lecture ou une écriture en attente s'arrête
    sigaction(numero, &reaction, nullptr);
}

bool ignoreAuLancement(int numero)
{
    struct sigaction actuelle {};
    return sigaction(numero, nullptr, &actuelle) == 0 && actuelle.sa_handler == SIG_IGN;
}

void armerMinuteur(int secondes)
{
    itimerval minuteur{};
    minuteur.it_value.tv_sec = secondes;
    setitimer(ITIMER_REAL, &minuteur, nullptr);
}

void repousserEcheance()
{
    echeanceMs = maintenantMs() + static_cast<long long>(inactiviteMax) * 1000;
    armerMinuteur(inactiviteMax);
}

} // namespace

void preparerSignaux(Signaux signaux)
{
    if (signaux == Signaux::Suivi) {
        for (int numero : {SIGINT, SIGTERM, SIGHUP}) {
            poser(numero, surArret);
        }
        poser(SIGPIPE, SIG_IGN);
        return;
    }
    if (signaux == Signaux::Tenue) {
        poser(SIGPIPE, SIG_IGN);
        poser(SIGXFSZ, SIG_IGN);
        return;
    }
    if (signaux == Signaux::Borne) {
        for (int numero : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) {
            poser(numero, SIG_IGN);
        }
    }
    poser(SIGPIPE, SIG_IGN);
    poser(SIGXFSZ, SIG_IGN);
    if (entreeVide < 0) {
        entreeVide = open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    if (sortieVide < 0) {
        sortieVide = open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    if (!ignoreAuLancement(SIGHUP)) {
        poser(SIGHUP, surSignalDeFin);
    }
    poser(SIGTERM, surSignalDeFin);
}

bool finDemandee()
{
    return signalDeFin != 0;
}

bool sortieJetee()
{
    return sortiesJetees != 0;
}

void preparerInactivite(int secondes)
{
    inactiviteMax = secondes;
    if (sortieVide < 0) {
        sortieVide = open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    sortieOrigine = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    poser(SIGALRM, surEcheance);
}

void ouvrirEcheance()
{
    seanceOuverte = inactiviteMax > 0;
    if (seanceOuverte) {
        repousserEcheance();
    }
}

void fermerEcheance()
{
    seanceOuverte = false;
    if (inactiviteMax > 0) {
        armerMinuteur(0);
    }
    if (inactiviteEchue != 0 && sortieOrigine >= 0) {
        viderSortie();
        dup2(sortieOrigine, STDOUT_FILENO);
        std::clearerr(stdout);
    }
    inactiviteEchue = 0;
}

bool attendreSaisie()
{
    if (!seanceOuverte) {
        return true;
    }
    pollfd entree{STDIN_FILENO, POLLIN, 0};
    while (inactiviteEchue == 0) {
        long long reste = echeanceMs - maintenantMs();
        if (reste <= 0) {
            break;
        }
        int pret = poll(&entree, 1, static_cast<int>(reste));
        if (pret > 0 || (pret < 0 && errno != EINTR) || finDemandee()) {
            if (pret > 0) {
                repousserEcheance();
            }
            return true; // une saisie, une fin ou un signal : la lecture le verra
        }
    }
    seanceOuverte = false;
    armerMinuteur(0);
    std::printf("\nSéance fermée : aucune saisie depuis %d secondes.\n", inactiviteMax);
    return false;
}
