// Une exécution : le choix de l'interface, l'interface choisie, puis le statut de fin.
#include "client/client.hpp"
#include "console/demarrage.hpp"
#include "console/messages.hpp"
#include "console/saisie.hpp"
#include "responsable/responsable.hpp"
#include "store/store.hpp"

#include <cstdio>
#include <cstring>

void annoncerDossierAbsent()
{
    if (dossierDonneesAbsent()) {
        afficherErreur("Pas de dossier donnee/ ici : il sera créé à la première sauvegarde.\n");
    }
}

int lancerMagasin(int interface)
{
    annoncerDossierAbsent();
    int choix = interface != INTERFACE_A_DEMANDER ? interface : choixInterface();
    int statut = STATUT_REUSSI;
    if (choix == INTERFACE_RESPONSABLE) {
        statut = global_resp();
    } else if (choix == INTERFACE_CLIENT) {
        statut = global_client();
    }
    return statutApresSortie(statut);
}

int statutApresSortie(int statut)
{
    bool videe = viderSortie();
    if (videe && std::ferror(stdout) == 0 && !sortieJetee()) {
        return statut;
    }
    std::fprintf(stderr, "magasin : erreur d'écriture : %s\n",
                 sortieJetee() && videe ? "sortie bloquée à la fin de la séance"
                                        : std::strerror(raisonEchecSortie()));
    return STATUT_ECHEC;
}
