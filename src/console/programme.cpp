#include "client/client.hpp"
#include "console/console.hpp"
#include "responsable/responsable.hpp"
#include "store/store.hpp"

#include <cstdio>

int lancerMagasin()
{
    if (dossierDonneesAbsent()) {
        afficherErreur("Pas de dossier donnee/ ici : il sera créé à la première sauvegarde.\n");
    }
    int choix = choixInterface();
    int statut = STATUT_REUSSI;
    if (choix == 1) {
        statut = global_resp();
    } else if (choix == 2) {
        statut = global_client();
    }
    return statutApresSortie(statut);
}

int statutApresSortie(int statut)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || sortieJetee()) {
        return STATUT_ECHEC;
    }
    return statut;
}
