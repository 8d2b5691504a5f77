// Le catalogue et son fichier donnee/articles.txt.
//
// Une ligne par article, dans l'ordre des lignes de la table : une tabulation, une espace,
// la référence, une tabulation, deux espaces, le poids, une tabulation, une espace, le
// volume, une tabulation, une espace, le prix, un saut de ligne ; les réels à deux
// décimales. À la lecture, le fichier est une suite d'enregistrements « entier réel réel
// réel » séparés par des blancs quelconques, sauts de ligne compris ; la lecture s'arrête
// au premier enregistrement incomplet, ou à la table pleine. Un fichier qui n'a pas été lu
// jusqu'au bout est copié dans donnee/articles.txt.bak avant d'être remplacé.
//
// À la sauvegarde, les modifications de la séance sont rejouées sur le catalogue relu : une
// séance qui n'a rien modifié réécrit le fichier tel qu'il est, et celles des autres séances
// restent.
#include "console/console.hpp"
#include "store/fichier.hpp"
#include "store/store.hpp"

#include <algorithm>
#include <cerrno>

namespace {

int lireArticles(std::FILE* fichier, std::span<int> ref, std::span<float> poids,
                 std::span<float> volume, std::span<float> prix, int capacite, bool signaler,
                 bool& aConserver)
{
    std::size_t plusPetite = std::min({ref.size(), poids.size(), volume.size(), prix.size()});
    capacite = std::clamp(capacite, 0, static_cast<int>(plusPetite));
    int r = 0;
    float p = 0.0F;
    float v = 0.0F;
    float px = 0.0F;
    auto lire = [&](Flux& flux) {
        int issue = convertirEntier(flux, r);
        if (issue != LECTURE_OK) {
            return issue;
        }
        bool complet = convertirReel(flux, p) == LECTURE_OK &&
                       convertirReel(flux, v) == LECTURE_OK &&
                       convertirReel(flux, px) == LECTURE_OK;
        return complet ? LECTURE_OK : LECTURE_ECHEC;
    };
    auto ranger = [&](int i) {
        ref[i] = r;
        poids[i] = p;
        volume[i] = v;
        prix[i] = px;
    };
    return lireEnregistrements(fichier, CHEMIN_ARTICLES, capacite, signaler, aConserver, lire,
                               ranger);
}

void copierTable(std::span<const int> ref, std::span<const float> poids,
                 std::span<const float> volume, std::span<const float> prix, int nb,
                 TableArticles& table)
{
    std::size_t plusPetite = std::min({ref.size(), poids.size(), volume.size(), prix.size()});
    table.nb = std::clamp(nb, 0, std::min(CAPACITE_TABLE, static_cast<int>(plusPetite)));
    for (int i = 0; i < table.nb; ++i) {
        table.ref[i] = ref[i];
        table.poids[i] = poids[i];
        table.volume[i] = volume[i];
        table.prix[i] = prix[i];
    }
}

// Rejoue le journal sur le catalogue relu, avec les règles du menu.
void rejouer(const JournalArticles& journal, TableArticles& t, CompteRendu& compteRendu)
{
    for (int i = 0; i < journal.nb; ++i) {
        int r = journal.ref[i];
        int index = trouver_index_article(r, t.ref, t.nb);
        switch (journal.edition[i]) {
        case Edition::Ajout:
            if (ajouterLigneArticle(t.ref, t.poids, t.volume, t.prix, t.nb, CAPACITE_TABLE, r,
                                    journal.poids[i], journal.volume[i],
                                    journal.prix[i]) == TABLE_PLEINE) {
                noterIncident(compteRendu, Incident::CataloguePlein, r);
            }
            break;
        case Edition::Suppression:
            if (index != INTROUVABLE) {
                retirerLigneArticle(t.ref, t.poids, t.volume, t.prix, t.nb, index);
            }
            break;
        case Edition::Modification:
            if (index == INTROUVABLE) {
                noterIncident(compteRendu, Incident::ArticleSupprime, r);
            } else {
                modifierLigneArticle(t.poids, t.volume, t.prix, index, journal.poids[i],
                                     journal.volume[i], journal.prix[i]);
            }
            break;
        }
    }
}

int ecrireArticles(Sauvegarde& sauvegarde, const TableArticles& t, CompteRendu& compteRendu)
{
    if (!commencerEcriture(sauvegarde, compteRendu)) {
        return ECHEC_FICHIER;
    }
    for (int i = 0; i < t.nb; ++i) {
        std::fprintf(sauvegarde.ecriture.fichier, "\t %d\t  %.2f\t %.2f\t %.2f\n", t.ref[i],
                     static_cast<double>(t.poids[i]), static_cast<double>(t.volume[i]),
                     static_cast<double>(t.prix[i]));
    }
    return terminerEcriture(sauvegarde) ? 0 : ECHEC_FICHIER;
}

int enregistrer(std::span<const int> ref, std::span<const float> poids,
                std::span<const float> volume, std::span<const float> prix, int nb,
                const JournalArticles& journal, CompteRendu& compteRendu)
{
    Sauvegarde sauvegarde;
    std::FILE* fichier = nullptr;
    if (!commencerSauvegarde(sauvegarde, CHEMIN_ARTICLES, fichier)) {
        return ECHEC_FICHIER;
    }
    TableArticles t;
    if (fichier == nullptr || journal.deborde) {
        // Fichier supprimé entre-temps : la table de la séance telle qu'elle est. Journal
        // débordé : elle aussi, l'ancien contenu gardé en .bak.
        sauvegarde.aConserver = journal.deborde;
        copierTable(ref, poids, volume, prix, nb, t);
        if (fichier != nullptr) {
            std::fclose(fichier);
        }
    } else {
        t.nb = lireArticles(fichier, t.ref, t.poids, t.volume, t.prix, CAPACITE_TABLE, false,
                            sauvegarde.aConserver);
        rejouer(journal, t, compteRendu);
    }
    if (ecrireArticles(sauvegarde, t, compteRendu) != 0) {
        return ECHEC_FICHIER;
    }
    return compteRendu.nb == 0 ? 0 : SAUVEGARDE_INCOMPLETE;
}

} // namespace

int chargementArticles(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                       std::span<float> prix, int capacite)
{
    std::FILE* fichier = ouvrirEnLecture(CHEMIN_ARTICLES);
    if (fichier == nullptr) {
        afficherErreurSysteme("fopen");
        return ECHEC_FICHIER;
    }
    bool aConserver = false; // la sauvegarde le saura en relisant le fichier
    return lireArticles(fichier, ref, poids, volume, prix, capacite, true, aConserver);
}

int sauvegardArticles(std::span<const int> ref, std::span<const float> poids,
                      std::span<const float> volume, std::span<const float> prix, int nb,
                      const JournalArticles& journal, CompteRendu& compteRendu)
{
    compteRendu = CompteRendu{};
    compteRendu.chemin = CHEMIN_ARTICLES;
    int issue = enregistrer(ref, poids, volume, prix, nb, journal, compteRendu);
    if (issue == ECHEC_FICHIER) {
        compteRendu.erreur = errno != 0 ? errno : EIO;
    }
    return issue;
}

void noterEdition(JournalArticles& journal, Edition edition, int ref, float poids, float volume,
                  float prix)
{
    if (journal.nb >= CAPACITE_JOURNAL) {
        journal.deborde = true;
        return;
    }
    int i = journal.nb++;
    journal.edition[i] = edition;
    journal.ref[i] = ref;
    journal.poids[i] = poids;
    journal.volume[i] = volume;
    journal.prix[i] = prix;
}

int ajouterLigneArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                        std::span<float> prix, int& nb, int capacite, int r, float p, float v,
                        float px)
{
    std::size_t plusPetite = std::min({ref.size(), poids.size(), volume.size(), prix.size()});
    if (nb < 0 || nb >= capacite || nb >= static_cast<int>(plusPetite)) {
        return TABLE_PLEINE;
    }
    ref[nb] = r;
    poids[nb] = p;
    volume[nb] = v;
    prix[nb] = px;
    ++nb;
    return 0;
}

void retirerLigneArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                         std::span<float> prix, int& nb, int index)
{
    if (index < 0 || index >= nb) {
        return;
    }
    for (int i = index; i + 1 < nb; ++i) {
        ref[i] = ref[i + 1];
        poids[i] = poids[i + 1];
        volume[i] = volume[i + 1];
        prix[i] = prix[i + 1];
    }
    --nb;
}

void modifierLigneArticle(std::span<float> poids, std::span<float> volume, std::span<float> prix,
                          int index, float p, float v, float px)
{
    poids[index] = p; // la référence reste
    volume[index] = v;
    prix[index] = px;
}

int trouver_index_article(int valeur, std::span<const int> colonne, int nb)
{
    nb = std::clamp(nb, 0, static_cast<int>(colonne.size()));
    for (int i = 0; i < nb; ++i) {
        if (colonne[i] == valeur) {
            return i;
        }
    }
    return INTROUVABLE;
}
