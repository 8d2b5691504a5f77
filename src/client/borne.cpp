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
// L'inactivité d'une séance compte depuis la dernière saisie (es/signaux.cpp). La fin de l'entrée
// (Ctrl-D) finit la séance comme aujourd'hui ; la suivante vient si l'entrée est un terminal
// toujours là, et sinon l'exécution s'arrête : elle ne tourne jamais sur une entrée fermée.
#include "client/borne.hpp"
#include "client/client.hpp"
#include "es/messages.hpp"
#include "es/saisie.hpp"
#include "es/signaux.hpp"
#include "store/store.hpp"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int PAUSE_ENTRE_CLIENTS_S = 5;
constexpr int ESSAI_HORS_SERVICE_S = 5;
constexpr const char* EFFACER_ECRAN = "\033[H\033[2J\033[3J"; // ECMA-48 : ED 2, puis ED 3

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

int lancerBorne(int inactivite, RegleCagnotte regle)
{
    // Sans tampon, l'attente d'une saisie regarde l'entrée elle-même ; et rien de ce qu'un
    // client a tapé d'avance n'attend dans un tampon la séance du suivant.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    ignorerControles();
    bool ecran = isatty(STDOUT_FILENO) == 1;
    termios origine{};
    int terminal = couperControleDeFlux(origine);
    preparerInactivite(inactivite);
    annoncerDossierAbsent();
    int statut = STATUT_REUSSI;
    for (;;) {
        if (ecran) {
            std::fputs(EFFACER_ECRAN, stdout);
        }
        FinSeance issue = seance_client(ReglesSeance{true, regle});
        fermerEcheance();
        if (issue == FinSeance::Echec) {
            statut = STATUT_ECHEC;
        }
        if (finDemandee() || (entreeFinie() && !terminalToujoursLa())) {
            break;
        }
        const char* chemin = nullptr;
        int lecture = issue == FinSeance::HorsService ? erreurDeLecture(chemin) : 0;
        if (lecture != 0) {
            attendreRetourEnService(erreurDeLecture, lecture, chemin, ecran);
            continue;
        }
        preparerClientSuivant(ecran);
        int ecriture = issue == FinSeance::Echec ? erreurDEcriture(chemin) : 0;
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

void annoncerPassage(bool registre, bool commande, int nbLignes, const Commande& passee, int numero)
{
    bool commander = commande && nbLignes > 0;
    bool commandeRatee = commander && numero == ECHEC_FICHIER;
    if (!registre && commandeRatee) {
        std::printf("Ni votre cagnotte ni votre commande n'ont pu être enregistrées : "
                    "adressez-vous au comptoir.\n");
    } else if (!registre) {
        std::printf("Votre cagnotte n'a pas pu être mise à jour : adressez-vous au comptoir.\n");
    } else if (commandeRatee) {
        std::printf("Votre commande n'a pas pu être enregistrée : adressez-vous au comptoir.\n");
    }
    if (commander && numero != ECHEC_FICHIER) {
        std::printf("Commande n° %d enregistrée.\n", numero);
        double aRegler = static_cast<double>(passee.total) - passee.deduit;
        if (passee.paiement) { // la cagnotte se gagne au comptoir, une fois payé
            std::printf("À régler au comptoir : %s ; cagnotte à gagner au paiement : %s.\n",
                        enEuros(aRegler).data(), enEuros(aRegler * TAUX_CAGNOTTE).data());
        } else {
            std::printf("À régler au comptoir : %s ; cagnotte gagnée : %s.\n",
                        enEuros(aRegler).data(), enEuros(passee.credit).data());
        }
    }
    if (!commande && nbLignes > 0) {
        std::printf("Votre panier n'a pas été commandé.\n");
    }
}
