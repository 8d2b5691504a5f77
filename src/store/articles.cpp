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
#include "store/fichier.hpp"
#include "store/lignes.hpp"
#include "store/sauvegarde.hpp"
#include "store/store.hpp"

namespace {

int lireArticle(Flux& flux, LigneArticle& l)
{
    int issue = convertirEntier(flux, l.ref);
    if (issue != LECTURE_OK) {
        return issue;
    }
    bool complet = convertirReel(flux, l.poids) == LECTURE_OK &&
                   convertirReel(flux, l.volume) == LECTURE_OK &&
                   convertirReel(flux, l.prix) == LECTURE_OK;
    return complet ? LECTURE_OK : LECTURE_ECHEC;
}

struct FormatArticles {
    using Table = TableArticles;
    using Ligne = LigneArticle;
    static constexpr const char* chemin = CHEMIN_ARTICLES;
    static constexpr auto lireLigne = lireArticle;

    static void ecrire(std::FILE* fichier, const Table& t)
    {
        for (int i = 0; i < t.nb; ++i) {
            LigneArticle l = colonnes(t).ligne(i);
            std::fprintf(fichier, "\t %d\t  %.2f\t %.2f\t %.2f\n", l.ref,
                         static_cast<double>(l.poids), static_cast<double>(l.volume),
                         static_cast<double>(l.prix));
        }
    }
};

// Rejoue le journal sur le catalogue relu, avec les règles du menu ; ce qui n'a pas pu
// l'être est noté.
void rejouer(const JournalArticles& journal, TableArticles& t, CompteRendu& compteRendu)
{
    for (int i = 0; i < journal.nb; ++i) {
        const LigneArticle& l = journal.ligne[i];
        int index = trouver_index_article(l.ref, t.ref, t.nb);
        switch (journal.edition[i]) {
        case Edition::Ajout:
            if (ajouterLigneArticle(colonnes(t), t.nb, CAPACITE_TABLE, l) == TABLE_PLEINE) {
                noterIncident(compteRendu, Incident::CataloguePlein, l.ref);
            }
            break;
        case Edition::Suppression:
            retirerLigneArticle(colonnes(t), t.nb, index);
            break;
        case Edition::Modification:
            if (index == INTROUVABLE) {
                noterIncident(compteRendu, Incident::ArticleSupprime, l.ref);
            } else {
                modifierLigneArticle(colonnes(t), index, l);
            }
            break;
        }
    }
}

} // namespace

int chargementArticles(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                       std::span<float> prix, int capacite, Empreinte* empreinte)
{
    return charger<FormatArticles>(ColonnesArticles{ref, poids, volume, prix}, capacite, empreinte);
}

int sauvegardArticles(std::span<const int> ref, std::span<const float> poids,
                      std::span<const float> volume, std::span<const float> prix, int nb,
                      const JournalArticles& journal, CompteRendu& compteRendu,
                      TableArticles* ecrite, Empreinte* empreinte)
{
    auto fusion = [&](TableArticles& t, bool existe, bool& aConserver, CompteRendu& cr) {
        if (!existe || journal.deborde) {
            // Fichier supprimé entre-temps : la table de la séance telle qu'elle est. Journal
            // débordé : elle aussi, l'ancien contenu gardé en .bak.
            aConserver = journal.deborde;
            copierLignes(ArticlesLus{ref, poids, volume, prix}, nb, t);
        } else {
            rejouer(journal, t, cr);
        }
        return cr.nb == 0;
    };
    return sauvegarder<FormatArticles>(fusion, compteRendu, ecrite, empreinte);
}

bool relireArticles(const JournalArticles& attente, TableArticles& vue, Empreinte& empreinte)
{
    if (attente.deborde) {
        return false; // la prochaine sauvegarde écrira la table de la séance telle quelle
    }
    auto fusion = [&](TableArticles& t, bool, bool&, CompteRendu& cr) {
        rejouer(attente, t, cr);
        return true;
    };
    return relire<FormatArticles>(fusion, vue, empreinte);
}
