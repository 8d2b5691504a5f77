// Ouverture de la séance client : le numéro du client, le budget, les limites du véhicule.
#include "client/client.hpp"
#include "es/saisie.hpp"

#include <cstdio>

namespace {

// La question du budget : une seule lecture, sans contrôle ; seul 1 vaut oui.
int lireBudget(float& budget)
{
    std::printf("Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ");
    int reponse = 0;
    int issue = lireEntier(reponse);
    if (issue == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    // A number other than 1 and an answer that can't be read both count as no: typing 2 returns
    // LECTURE_OK with budget left as the caller set it. Only the end of input is reported
    // differently.
    if (issue != LECTURE_OK || reponse != 1) {
        return LECTURE_OK;
    }
    std::printf("Entrez le budget à ne pas dépasser : ");
    return lireReelValide(
        budget, reelStrictementPositif,
        "ERREUR : Veuillez entrer un budget valide (nombre positif) : ", Variante::A);
}

} // namespace

// Any integer passes, even a negative one, so the question is repeated only when the conversion
// fails. Whether the number belongs to a client is decided in verifier_client.
int lire_numero_client(int& numClient)
{
    std::printf("Veuillez saisir votre numéro de client : ");
    return lireEntierValide(numClient, entierQuelconque,
                            "ERREUR : Veuillez entrer un numéro de client valide : ", Variante::A);
}

// numClient is already written when the check refuses it, so only the returned status tells
// whether it may be used.
int identifier_client(std::span<const int> numClients, std::span<const int> etats, int nbClients,
                      int& numClient)
{
    if (lire_numero_client(numClient) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    return verifier_client(numClients, etats, nbClients, numClient);
}

int verifier_client(std::span<const int> numClients, std::span<const int> etats, int nbClients,
                    int numClient)
{
    int ligne = trouver_index_client(numClient, numClients, nbClients);
    // The index found in numClients also serves for etats, the two being parallel. This test must
    // therefore come before etats[ligne] is read.
    if (ligne == INTROUVABLE) {
        std::printf("Client non trouvé. Impossible d'utiliser l'application.\n");
        return SESSION_REFUSEE;
    }
    if (etats[ligne] == ETAT_SUSPENDU) {
        std::printf("Le client est suspendu et ne peut pas utiliser l'application.\n");
        return SESSION_REFUSEE;
    }
    return SESSION_ACCEPTEE;
}

// Each value is stored as soon as it is valid, so an end of input at the third question leaves the
// first two already changed.
int lire_limites_session(float& budget, float& volumeDisponible, float& chargeMax)
{
    if (lireBudget(budget) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    std::printf("Veuillez saisir la taille disponible du véhicule (en litres) : ");
    if (lireReelValide(volumeDisponible, reelStrictementPositif,
                       "ERREUR : Veuillez entrer une taille de coffre valide (en litres) : ",
                       Variante::A) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    std::printf("Veuillez saisir la charge maximale autorisée (en kg) : ");
    if (lireReelValide(chargeMax, reelStrictementPositif,
                       "ERREUR : Veuillez entrer une charge maximale valide (en kg) : ",
                       Variante::A) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    return SESSION_ACCEPTEE;
}

// The limits are asked only once the client is accepted. A refusal and an end of input come back
// as distinct codes, and in both cases budget, volumeDisponible and chargeMax are untouched.
int configurer_session_client(std::span<const int> numClients, std::span<const int> etats,
                              int nbClients, float& budget, float& volumeDisponible,
                              float& chargeMax, int& numClient)
{
    int issue = identifier_client(numClients, etats, nbClients, numClient);
    if (issue != SESSION_ACCEPTEE) {
        return issue;
    }
    return lire_limites_session(budget, volumeDisponible, chargeMax);
}
