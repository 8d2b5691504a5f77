// La borne d'un magasin : un client après l'autre dans une même exécution, sans que le
// clavier puisse la quitter, avec un écran vidé entre deux clients et une séance fermée
// quand le client s'en va sans finir.
//
// Chaque séance lit les deux fichiers une fois le numéro du client tapé, et voit donc ce que
// le bureau ou une autre borne a enregistré jusque-là. Des fichiers qui ne se lisent pas, ou
// un passage en caisse qui n'a pas pu s'enregistrer et ne le pourrait toujours pas, mettent
// la borne hors service : elle le dit au client, une fois au magasin sur la sortie d'erreur,
// et réessaie toutes les cinq secondes, sans rien servir ni tourner à vide.
//
// Sur un terminal, le contrôle de flux (Ctrl-S, Ctrl-Q) est coupé le temps de l'exécution,
// les dernières lignes d'un client restent cinq secondes, ce qu'il a tapé entre-temps est
// jeté, puis l'écran et son historique sont effacés avant la question du numéro suivant.
// L'inactivité d'une séance compte depuis la dernière saisie : un minuteur (SIGALRM) la
// ferme même quand la borne est bloquée sur une écriture (Arrêt défil d'une console), la
// sortie en attente étant alors jetée le temps de finir la séance. La fin de l'entrée
// (Ctrl-D) finit la séance comme aujourd'hui ; la suivante vient si l'entrée est un terminal
// toujours là, et sinon l'exécution s'arrête : elle ne tourne jamais sur une entrée fermée.
#include "console/borne.hpp"
#include "client/client.hpp"
#include "console/demarrage.hpp"
#include "console/programme.hpp"
#include "es/messages.hpp"
#include "es/saisie.hpp"
#include "es/temps.hpp"
#include "store/store.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int PAUSE_ENTRE_CLIENTS_S = 5;
constexpr int ESSAI_HORS_SERVICE_S = 5;
constexpr const char* EFFACER_ECRAN = "\033[H\033[2J\033[3J"; // ECMA-48 : ED 2, puis ED 3

// Partagés entre la boucle des séances, l'attente que le démarrage confie à la lecture du
// clavier et le minuteur de l'inactivité.
int inactiviteMax = 0; // secondes ; 0 : pas de limite
bool seanceOuverte = false;
long long echeanceMs = 0; // la fin de la séance ouverte, faute de saisie d'ici là
volatile std::sig_atomic_t inactiviteEchue = 0;
int sortieVide = -1;    // /dev/null, ouvert d'avance : le minuteur ne fait que dup2
int sortieOrigine = -1; // la sortie standard, reprise après une séance où elle a été jetée

// L'échéance de l'inactivité, arrivée pendant que la borne faisait autre chose qu'attendre
// une saisie : une sortie bloquée est jetée, pour que la séance puisse finir.
extern "C" void surEcheance(int /*numero*/)
{
    int erreur = errno;
    inactiviteEchue = 1;
    pollfd sortie{STDOUT_FILENO, POLLOUT, 0};
    if (sortieVide >= 0 && poll(&sortie, 1, 0) == 0) {
        dup2(sortieVide, STDOUT_FILENO);
    }
    errno = erreur;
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

// Le numéro du client est accepté : l'inactivité compte désormais.
void ouvrirSeance()
{
    seanceOuverte = inactiviteMax > 0;
    if (seanceOuverte) {
        repousserEcheance();
    }
}

// La séance est finie : plus de minuteur, et la sortie reprend si elle a été jetée.
void fermerSeance()
{
    seanceOuverte = false;
    armerMinuteur(0);
    if (inactiviteEchue != 0 && sortieOrigine >= 0) {
        viderSortie();
        dup2(sortieOrigine, STDOUT_FILENO);
        std::clearerr(stdout);
    }
    inactiviteEchue = 0;
}

void preparerMinuteur()
{
    sortieVide = open("/dev/null", O_WRONLY | O_CLOEXEC);
    sortieOrigine = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    struct sigaction reaction {};
    reaction.sa_handler = surEcheance;
    sigemptyset(&reaction.sa_mask);
    reaction.sa_flags = 0; // sans SA_RESTART : une écriture bloquée est interrompue
    sigaction(SIGALRM, &reaction, nullptr);
}

// Le contrôle de flux coupé sur un terminal : Ctrl-S et Ctrl-Q sont des touches comme les
// autres, et personne ne fige la borne. Rend un descripteur du terminal, gardé pour lui
// remettre les réglages d'origine à la fin (un signal de fin branche l'entrée standard sur
// /dev/null), ou -1 s'il n'y a rien à remettre.
int couperControleDeFlux(termios& origine)
{
    if (isatty(STDIN_FILENO) != 1 || tcgetattr(STDIN_FILENO, &origine) != 0) {
        return -1;
    }
    termios borne = origine;
    borne.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &borne) != 0) {
        return -1;
    }
    return fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
}

// Vrai si l'entrée est un terminal qui n'a pas raccroché.
bool terminalToujoursLa()
{
    pollfd entree{STDIN_FILENO, POLLIN, 0};
    return isatty(STDIN_FILENO) == 1 && poll(&entree, 1, 0) >= 0 &&
           (entree.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

// Attend, sauf si un signal de fin écourte l'attente.
void patienter(int secondes)
{
    timespec reste{secondes, 0};
    while (!finDemandee() && nanosleep(&reste, &reste) != 0 && errno == EINTR) {
    }
}

// Rien de ce que le client précédent a tapé ne sert au suivant.
void jeterSaisies()
{
    if (isatty(STDIN_FILENO) == 1) {
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
    reprendreEntree();
}

// Entre deux clients : les dernières lignes restent à l'écran, puis rien de ce qu'il a tapé
// ne sert au suivant.
void preparerClientSuivant(bool ecran)
{
    if (ecran) {
        patienter(PAUSE_ENTRE_CLIENTS_S);
    }
    jeterSaisies();
}

using Verification = int (*)(const char*& chemin);

// Hors service : dit au client d'aller au comptoir et, une fois, au magasin pourquoi ; puis
// réessaie toutes les cinq secondes jusqu'à ce que verifier ne trouve plus rien à redire.
void attendreRetourEnService(Verification verifier, int erreur, const char* chemin, bool ecran)
{
    if (ecran) {
        std::fputs(EFFACER_ECRAN, stdout);
    }
    std::printf("\nBorne hors service : adressez-vous au comptoir.\n");
    afficherErreur("magasin : borne hors service : %s : %s\n", chemin, raisonSysteme(erreur));
    while (!finDemandee()) {
        viderSortie();
        patienter(ESSAI_HORS_SERVICE_S);
        if (!finDemandee() && verifier(chemin) == 0) {
            afficherErreur("magasin : borne de nouveau en service.\n");
            break;
        }
    }
    jeterSaisies();
}

} // namespace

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

int lancerBorne(int inactivite, RegleCagnotte regle)
{
    inactiviteMax = inactivite;
    bool ecran = isatty(STDOUT_FILENO) == 1;
    termios origine{};
    int terminal = couperControleDeFlux(origine);
    preparerMinuteur();
    annoncerDossierAbsent();
    int statut = STATUT_REUSSI;
    for (;;) {
        if (ecran) {
            std::fputs(EFFACER_ECRAN, stdout);
        }
        int issue = seance_client(ReglesSeance{ouvrirSeance, true, regle});
        fermerSeance();
        if (issue == STATUT_ECHEC) {
            statut = STATUT_ECHEC;
        }
        if (finDemandee() || (entreeFinie() && !terminalToujoursLa())) {
            break;
        }
        const char* chemin = nullptr;
        int lecture = issue == SEANCE_HORS_SERVICE ? erreurDeLecture(chemin) : 0;
        if (lecture != 0) {
            attendreRetourEnService(erreurDeLecture, lecture, chemin, ecran);
            continue;
        }
        preparerClientSuivant(ecran);
        int ecriture = issue == STATUT_ECHEC ? erreurDEcriture(chemin) : 0;
        if (ecriture != 0) {
            attendreRetourEnService(erreurDEcriture, ecriture, chemin, ecran);
        }
        if (finDemandee()) {
            break;
        }
    }
    if (terminal >= 0) {
        tcsetattr(terminal, TCSANOW, &origine);
        close(terminal);
    }
    return statut;
}
