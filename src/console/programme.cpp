// Une exécution : le choix de l'interface, l'interface choisie, puis le statut de fin.
#include "console/programme.hpp"
#include "client/client.hpp"
#include "es/messages.hpp"
#include "es/saisie.hpp"
#include "es/signaux.hpp"
#include "responsable/responsable.hpp"
#include "store/store.hpp"

#include <cstdio>
#include <cstring>

namespace {

bool choixInterfaceValide(int valeur)
{
    return valeur >= 1 && valeur <= 2;
}

void afficherInviteInterface()
{
    std::printf("Vous choisissez l'interface n°: ");
}

} // namespace

int choixInterface()
{
    std::printf("Choix de l'interface: \n");
    std::printf("1. Interface 'responsable': Pour les responsables\n");
    std::printf("2. Interface 'Client'     : Pour les clients\n");
    afficherInviteInterface();
    int choix = 0;
    // Variante::A leaves whatever follows the number in the shared input, so typing "1 5" selects
    // 1 and the next question reads 5. A refused "3" instead prints the message, discards its
    // line, shows the prompt again and retries.
    if (lireEntierValide(choix, choixInterfaceValide,
                         "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ", Variante::A,
                         afficherInviteInterface) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    if (choix == 1) {
        std::printf("Vous avez choisi l'interface responsable.\n");
    } else {
        std::printf("Vous avez choisi l'interface client.\n");
    }
    return choix;
}

int lancerMagasin(int interface, RegleCagnotte regle)
{
    annoncerDossierAbsent();
    int choix = interface != INTERFACE_A_DEMANDER ? interface : choixInterface();
    // This value stands when the menu ends with FIN_ENTREE (-3), which matches neither branch:
    // leaving before choosing counts as success.
    int statut = STATUT_REUSSI;
    if (choix == INTERFACE_RESPONSABLE) {
        // Kept aside because global_resp still runs on a bad journal; the result then turns even a
        // successful session into STATUT_ECHEC.
        bool journalSain = annoncerJournal(); // le bureau le sait, même sans y écrire
        statut = global_resp();
        statut = journalSain ? statut : STATUT_ECHEC;
    } else if (choix == INTERFACE_CLIENT) {
        FinSeance fin = seance_client(ReglesSeance{false, regle});
        statut = fin == FinSeance::Reussie ? STATUT_REUSSI : STATUT_ECHEC;
    }
    return statutApresSortie(statut);
}

int statutApresSortie(int statut)
{
    // Flush before testing: text still buffered could fail after the checks. A successful flush is
    // not enough, since an earlier write may have failed or the output may have been switched to
    // /dev/null, where writes succeed.
    bool videe = viderSortie();
    if (videe && std::ferror(stdout) == 0 && !sortiePerdue() && !sortieJetee()) {
        return statut;
    }
    std::fprintf(stderr, "magasin : erreur d'écriture : %s\n",
                 sortieJetee() && videe ? "sortie bloquée à la fin de la séance"
                                        : raisonSysteme(raisonEchecSortie()));
    return STATUT_ECHEC;
}
