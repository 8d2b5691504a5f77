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
// À la sauvegarde, les changements de la séance sont portés sur le catalogue relu, chacun
// sur les seuls champs qu'il nomme : une séance qui n'a rien modifié réécrit le fichier tel
// qu'il est, et les changements des autres séances restent.
#include "store/changements.hpp"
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

// Porte les changements du catalogue sur la table, avec les règles du menu ; ce qui n'a pas
// pu l'être est noté (si bilan est donné, changement par changement).
void rejouer(const Changements& changements, TableArticles& t, CompteRendu& compteRendu,
             Bilan* bilan)
{
    for (int i = 0; i < changements.nb; ++i) {
        const Changement& c = changements.liste[i];
        int ref = c.genre == Genre::ArticleAjoute ? c.article.ref : c.numero;
        int index = trouver_index_article(ref, t.ref, t.nb);
        Refus refus = Refus::Aucun;
        switch (c.genre) {
        case Genre::ArticleAjoute:
            if (ajouterLigneArticle(colonnes(t), t.nb, CAPACITE_TABLE, c.article) == TABLE_PLEINE) {
                noterIncident(compteRendu, Incident::CataloguePlein, ref);
                refus = Refus::CataloguePlein;
            }
            break;
        case Genre::ArticleRetire:
            retirerLigneArticle(colonnes(t), t.nb, index);
            break;
        case Genre::ArticleModifie:
            if (index == INTROUVABLE) {
                noterIncident(compteRendu, Incident::ArticleSupprime, ref);
                refus = Refus::ArticleSupprime;
            } else {
                modifierChampsArticle(colonnes(t), index, c.article, c.champs);
            }
            break;
        default: // ceux du registre
            break;
        }
        if (bilan != nullptr) {
            bilan->refus[i] = refus;
        }
    }
}

} // namespace

int chargementArticles(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                       std::span<float> prix, int capacite, Empreinte* empreinte)
{
    return charger<FormatArticles>(ColonnesArticles{ref, poids, volume, prix}, capacite, empreinte);
}

void sauverCatalogue(const Changements& changements, const Demande& demande, Bilan& bilan)
{
    auto fusion = [&](TableArticles& t, bool existe, bool& aConserver, CompteRendu& cr) {
        if (demande.catalogue != nullptr && (!existe || changements.deborde)) {
            // Fichier supprimé entre-temps : la table de la séance telle qu'elle est. Liste
            // débordée : elle aussi, l'ancien contenu gardé en .bak.
            aConserver = changements.deborde;
            const TableArticles& seance = *demande.catalogue;
            copierLignes(colonnes(seance), seance.nb, t);
        } else {
            rejouer(changements, t, cr, &bilan);
        }
        return cr.nb == 0;
    };
    bilan.issueCatalogue =
        sauvegarder<FormatArticles>(fusion, bilan.catalogue, &bilan.articles, &bilan.vueArticles);
}

bool relireArticles(const Changements& attente, TableArticles& vue, Empreinte& empreinte)
{
    if (attente.deborde) {
        return false; // la prochaine sauvegarde écrira la table de la séance telle quelle
    }
    auto fusion = [&](TableArticles& t, bool, bool&, CompteRendu& cr) {
        rejouer(attente, t, cr, nullptr);
        return true;
    };
    return relire<FormatArticles>(fusion, vue, empreinte);
}
