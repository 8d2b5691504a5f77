// Les consultations du responsable : le catalogue, un article, un client, le registre.
#include "es/saisie.hpp"
#include "responsable/responsable.hpp"
#include "store/store.hpp"

#include <algorithm>
#include <cstdio>

namespace {

// Une ligne dont le changement n'est pas encore enregistré (aucune borne ne le voit) le dit
// au bout de la ligne.
const char* marque(std::span<const int> enAttente, int numero)
{
    // A linear scan, run once per printed row. An empty span, the default in the header, finds
    // nothing, so the row ends without a mark.
    return std::find(enAttente.begin(), enAttente.end(), numero) != enAttente.end()
               ? "\t(en attente)"
               : "";
}

} // namespace

// The spans are parallel columns: index i names the same article in ref, poids, volume and prix,
// and only the first nb rows are read. enAttente is different: it holds references, in no required
// order, and is searched by value rather than by row.
void affichArticles(std::span<const int> ref, std::span<const float> poids,
                    std::span<const float> volume, std::span<const float> prix, int nb,
                    std::span<const int> enAttente)
{
    std::printf("\t Liste des articles\n\n");
    std::printf("\t Ref\t Poids\t Volume\t Prix\n");
    for (int i = 0; i < nb; ++i) {
        // The mark is the last %s, so it follows the price on the same line; a row that is already
        // saved gets an empty string there.
        std::printf("\t %d\t  %.2f\t  %.2f\t  %.2f%s\n\n", ref[i], static_cast<double>(poids[i]),
                    static_cast<double>(volume[i]), static_cast<double>(prix[i]),
                    marque(enAttente, ref[i]));
    }
}

// Asks for a reference, then prints its row. An unknown reference still gives LECTURE_OK, because
// the caller's loop stops on FIN_ENTREE and a failed search must not end the session.
int affichUnArticle(std::span<const int> ref, std::span<const float> poids,
                    std::span<const float> volume, std::span<const float> prix, int nb,
                    std::span<const int> enAttente)
{
    std::printf("\tQuelle est la référence de l'article à rechercher ?\n");
    int cherchee = 0;
    if (lireEntierValide(cherchee, entierStrictementPositif, "\tEntrez une référence valide\n",
                         Variante::A) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    std::printf("\t Ref\t Poids\t Volume\t Prix\n");
    // INTROUVABLE has to be ruled out before i is used as an index into the columns.
    int i = trouver_index_article(cherchee, ref, nb);
    if (i == INTROUVABLE) {
        std::printf("\t Article introuvable\n");
    } else {
        std::printf("\t %d\t %.2f\t %.2f\t  %.2f%s\n\n", ref[i], static_cast<double>(poids[i]),
                    static_cast<double>(volume[i]), static_cast<double>(prix[i]),
                    marque(enAttente, ref[i]));
    }
    return LECTURE_OK;
}

// The client counterpart of affichUnArticle: same reading, same return values, with the number
// looked up in the first nb rows of the register.
int affichUnClient(std::span<const int> numClient, std::span<const float> cagnotte,
                   std::span<const int> etat, int nb, std::span<const int> enAttente)
{
    std::printf("\tVeuillez entrer le numéro du client à rechercher\n");
    int cherche = 0;
    if (lireEntierValide(cherche, entierStrictementPositif,
                         "\t Veuillez entrez un numéro valide !\n", Variante::A) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    // Printed before the search, so the column titles appear even above the not-found message.
    std::printf("\t NumClient\t Cagnotte\t Etat\n");
    int i = trouver_index_client(cherche, numClient, nb);
    if (i == INTROUVABLE) {
        std::printf("Client introuvable\n");
    } else {
        std::printf("\t %d\t\t %.2f\t %d%s\n\n", numClient[i], static_cast<double>(cagnotte[i]),
                    etat[i], marque(enAttente, numClient[i]));
    }
    return LECTURE_OK;
}

// Prints rows 0 to nb - 1 in table order. With nb at 0 the title, the column names and the closing
// line still appear.
void affichClients(std::span<const int> numClient, std::span<const float> cagnotte,
                   std::span<const int> etat, int nb, std::span<const int> enAttente)
{
    std::printf("\t Liste des clients\n");
    std::printf("\t NumClient\t Cagnotte\t Etat\n");
    for (int i = 0; i < nb; ++i) {
        std::printf("\t %d\t\t %.2f\t\t %d%s\n\n", numClient[i], static_cast<double>(cagnotte[i]),
                    etat[i], marque(enAttente, numClient[i]));
    }
    std::printf("\t Fin de la liste !\n");
}
