// La borne d'un magasin : un client après l'autre dans une même exécution, sans que le
// clavier puisse la quitter, avec un écran vidé entre deux clients et une séance fermée
// quand le client s'en va sans finir.
//
// Chaque séance charge les deux fichiers à son début, et voit donc ce que le bureau ou une
// autre borne a enregistré. Sur un terminal, les dernières lignes d'un client restent cinq
// secondes, ce qu'il a tapé entre-temps est jeté, puis l'écran et son historique sont
// effacés avant la question du numéro suivant. La fin de l'entrée (Ctrl-D) finit la séance
// comme aujourd'hui ; la suivante vient si l'entrée est un terminal toujours là, et sinon
// l'exécution s'arrête : elle ne tourne jamais sur une entrée fermée.
#include "console/borne.hpp"
#include "client/client.hpp"
#include "console/demarrage.hpp"
#include "console/programme.hpp"
#include "es/messages.hpp"
#include "es/saisie.hpp"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int PAUSE_ENTRE_CLIENTS_S = 5;
constexpr const char* EFFACER_ECRAN = "\033[H\033[2J\033[3J"; // ECMA-48 : ED 2, puis ED 3

// Partagés entre la boucle des séances et l'attente que le démarrage confie à la lecture du
// clavier, qui les consulte avant chaque attente.
int inactiviteMax = 0; // secondes ; 0 : pas de limite
bool seanceOuverte = false;

// Vrai si l'entrée est un terminal qui n'a pas raccroché.
bool terminalToujoursLa()
{
    pollfd entree{STDIN_FILENO, POLLIN, 0};
    return isatty(STDIN_FILENO) == 1 && poll(&entree, 1, 0) >= 0 &&
           (entree.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

// Les dernières lignes restent à l'écran ; un signal de fin écourte l'attente.
void laisserLire()
{
    timespec reste{PAUSE_ENTRE_CLIENTS_S, 0};
    while (!finDemandee() && nanosleep(&reste, &reste) != 0 && errno == EINTR) {
    }
}

// Entre deux clients : rien de ce que le précédent a tapé ne sert au suivant, et rien de ce
// qu'il a vu ne reste à l'écran.
void preparerClientSuivant(bool ecran)
{
    if (ecran) {
        laisserLire();
    }
    if (isatty(STDIN_FILENO) == 1) {
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
    reprendreEntree();
}

// Le numéro du client est accepté : l'inactivité compte désormais.
void ouvrirSeance()
{
    seanceOuverte = inactiviteMax > 0;
}

} // namespace

bool attendreSaisie()
{
    if (!seanceOuverte) {
        return true;
    }
    pollfd entree{STDIN_FILENO, POLLIN, 0};
    int pret = poll(&entree, 1, inactiviteMax * 1000);
    while (pret < 0 && errno == EINTR && !finDemandee()) {
        pret = poll(&entree, 1, inactiviteMax * 1000);
    }
    if (pret != 0) {
        return true; // une saisie, une fin ou un signal : la lecture le verra
    }
    seanceOuverte = false;
    std::printf("\nSéance fermée : aucune saisie depuis %d secondes.\n", inactiviteMax);
    return false;
}

int lancerBorne(int inactivite, RegleCagnotte regle)
{
    inactiviteMax = inactivite;
    bool ecran = isatty(STDOUT_FILENO) == 1;
    annoncerDossierAbsent();
    int statut = STATUT_REUSSI;
    for (;;) {
        if (ecran) {
            std::fputs(EFFACER_ECRAN, stdout);
        }
        if (seance_client(ReglesSeance{ouvrirSeance, true, regle}) != STATUT_REUSSI) {
            statut = STATUT_ECHEC;
        }
        seanceOuverte = false;
        if (finDemandee() || (entreeFinie() && !terminalToujoursLa())) {
            break;
        }
        preparerClientSuivant(ecran);
        if (finDemandee()) {
            break;
        }
    }
    return statut;
}
