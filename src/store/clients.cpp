// Le registre des clients et son fichier donnee/client.txt.
//
// Une ligne par client, dans l'ordre des lignes de la table : le numéro, une espace, la
// cagnotte à deux décimales, une espace, l'état, un saut de ligne. À la lecture, le fichier
// est une suite d'enregistrements « entier réel entier » séparés par des blancs quelconques ;
// la lecture s'arrête au premier enregistrement incomplet, ou à la table pleine. Un fichier
// qui n'a pas été lu jusqu'au bout est copié dans donnee/client.txt.bak avant d'être remplacé.
//
// À la sauvegarde, les changements de la séance sont portés sur le registre relu : la
// cagnotte du client de la caisse change de ce que la séance y a changé, les clients
// inscrits sont ajoutés à la fin s'ils n'y sont pas déjà, puis la déduction se fait sur la
// cagnotte ainsi fusionnée, pour qu'aucune cagnotte ne se dépense deux fois.
#include "console/console.hpp"
#include "store/fichier.hpp"
#include "store/store.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

int lireClients(std::FILE* fichier, std::span<int> numClient, std::span<float> cagnotte,
                std::span<int> etat, int capacite, bool signaler, bool& aConserver)
{
    std::size_t plusPetite = std::min({numClient.size(), cagnotte.size(), etat.size()});
    capacite = std::clamp(capacite, 0, static_cast<int>(plusPetite));
    int n = 0;
    float c = 0.0F;
    int e = 0;
    auto lire = [&](Flux& flux) {
        int issue = convertirEntier(flux, n);
        if (issue != LECTURE_OK) {
            return issue;
        }
        bool complet =
            convertirReel(flux, c) == LECTURE_OK && convertirEntier(flux, e) == LECTURE_OK;
        return complet ? LECTURE_OK : LECTURE_ECHEC;
    };
    auto ranger = [&](int i) {
        numClient[i] = n;
        cagnotte[i] = c;
        etat[i] = e;
    };
    return lireEnregistrements(fichier, CHEMIN_CLIENTS, capacite, signaler, aConserver, lire,
                               ranger);
}

// Ajoute une ligne à la fin du registre relu ; faux, incident noté, s'il est plein.
bool ajouterAuRegistre(TableClients& registre, int numClient, float cagnotte, int etat,
                       CompteRendu& compteRendu)
{
    if (registre.nb >= CAPACITE_TABLE) {
        noterIncident(compteRendu, Incident::RegistrePlein, numClient);
        return false;
    }
    registre.numClient[registre.nb] = numClient;
    registre.cagnotte[registre.nb] = cagnotte;
    registre.etat[registre.nb] = etat;
    ++registre.nb;
    return true;
}

bool memeValeur(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// La cagnotte relue plus le changement de la séance (sa cagnotte finale moins celle qu'elle a
// chargée), en double, arrondie une fois. Une cagnotte que personne n'a touchée prend la
// valeur de la séance, au bit près. Faux, incident noté, si une somme de nombres finis ne
// tiendrait pas dans un float (l'arrondir serait indéfini) : la cagnotte relue reste.
bool fusionnerCagnotte(float& actuelle, float chargee, float finale, int numClient,
                       CompteRendu& compteRendu)
{
    if (memeValeur(actuelle, chargee)) {
        actuelle = finale;
        return true;
    }
    double changement = static_cast<double>(finale) - static_cast<double>(chargee);
    if (!std::isfinite(changement)) {
        return true; // chargée non finie : la séance n'a pas de changement à porter
    }
    double fusion = static_cast<double>(actuelle) + changement;
    if (std::isfinite(actuelle) && !(std::fabs(fusion) <= std::numeric_limits<float>::max())) {
        noterIncident(compteRendu, Incident::CagnotteTropElevee, numClient);
        return false;
    }
    actuelle = static_cast<float>(fusion);
    return true;
}

// Porte sur le registre relu les changements de la séance ; faux si l'un d'eux n'a pas pu
// y entrer.
bool fusionner(std::span<const int> numClient, std::span<const float> cagnotte,
               std::span<const int> etat, int nb, const ChangementsRegistre& changements,
               TableClients& actuel, CompteRendu& compteRendu)
{
    bool complet = true;
    int client = changements.ligneClient;
    if (client >= 0 && client < nb) {
        int n = numClient[client];
        int ligne = trouver_index_client(n, actuel.numClient, actuel.nb);
        if (ligne == INTROUVABLE) { // disparu entre-temps : il revient avec sa ligne
            complet = ajouterAuRegistre(actuel, n, cagnotte[client], etat[client], compteRendu);
        } else {
            complet = fusionnerCagnotte(actuel.cagnotte[ligne], changements.cagnotteChargee,
                                        cagnotte[client], n, compteRendu);
        }
    }
    for (int i = std::max(0, changements.nbCharges); i < nb; ++i) {
        if (trouver_index_client(numClient[i], actuel.numClient, actuel.nb) != INTROUVABLE) {
            noterIncident(compteRendu, Incident::DejaInscrit, numClient[i]);
        } else if (!ajouterAuRegistre(actuel, numClient[i], cagnotte[i], etat[i], compteRendu)) {
            complet = false;
        }
    }
    if (client >= 0 && client < nb && changements.deduction != nullptr) {
        compteRendu.deduction = changements.deduction(
            numClient[client], actuel.numClient, actuel.cagnotte, actuel.nb, changements.montant);
    }
    return complet;
}

int ecrireClients(Sauvegarde& sauvegarde, const TableClients& t, CompteRendu& compteRendu)
{
    if (!commencerEcriture(sauvegarde, compteRendu)) {
        return ECHEC_FICHIER;
    }
    for (int i = 0; i < t.nb; ++i) {
        std::fprintf(sauvegarde.ecriture.fichier, "%d %.2f %d\n", t.numClient[i],
                     static_cast<double>(t.cagnotte[i]), t.etat[i]);
    }
    return terminerEcriture(sauvegarde) ? 0 : ECHEC_FICHIER;
}

int enregistrer(std::span<const int> numClient, std::span<const float> cagnotte,
                std::span<const int> etat, int nb, const ChangementsRegistre& changements,
                CompteRendu& compteRendu)
{
    Sauvegarde sauvegarde;
    std::FILE* fichier = nullptr;
    if (!commencerSauvegarde(sauvegarde, CHEMIN_CLIENTS, fichier)) {
        return ECHEC_FICHIER;
    }
    TableClients actuel;
    if (fichier != nullptr) {
        actuel.nb = lireClients(fichier, actuel.numClient, actuel.cagnotte, actuel.etat,
                                CAPACITE_TABLE, false, sauvegarde.aConserver);
    }
    std::size_t plusPetite = std::min({numClient.size(), cagnotte.size(), etat.size()});
    nb = std::clamp(nb, 0, static_cast<int>(plusPetite));
    bool complet = fusionner(numClient, cagnotte, etat, nb, changements, actuel, compteRendu);
    if (ecrireClients(sauvegarde, actuel, compteRendu) != 0) {
        return ECHEC_FICHIER;
    }
    return complet ? 0 : SAUVEGARDE_INCOMPLETE;
}

} // namespace

int charger_clients(std::span<int> numClient, std::span<float> cagnotte, std::span<int> etat,
                    int capacite)
{
    std::FILE* fichier = ouvrirEnLecture(CHEMIN_CLIENTS);
    if (fichier == nullptr) {
        afficherErreurSysteme("fopen");
        return ECHEC_FICHIER;
    }
    bool aConserver = false; // la sauvegarde le saura en relisant le fichier
    return lireClients(fichier, numClient, cagnotte, etat, capacite, true, aConserver);
}

int sauvegarde_clients(std::span<const int> numClient, std::span<const float> cagnotte,
                       std::span<const int> etat, int nb, const ChangementsRegistre& changements,
                       CompteRendu& compteRendu)
{
    compteRendu = CompteRendu{};
    compteRendu.chemin = CHEMIN_CLIENTS;
    int issue = enregistrer(numClient, cagnotte, etat, nb, changements, compteRendu);
    if (issue == ECHEC_FICHIER) {
        compteRendu.erreur = errno != 0 ? errno : EIO;
    }
    return issue;
}

// Même recherche que dans le catalogue, sur la colonne des numéros.
int trouver_index_client(int valeur, std::span<const int> colonne, int nb)
{
    return trouver_index_article(valeur, colonne, nb);
}
