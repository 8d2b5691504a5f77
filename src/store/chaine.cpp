// La chaîne du journal des commandes, format 2.
//
// Chaque enregistrement, une ligne, finit par son EMPREINTE : le SHA-256 (libmd), en
// hexadécimal minuscule, de l'empreinte de l'enregistrement précédent (64 « 0 » pour le
// premier), d'une espace et de la ligne jusqu'à sa dernière espace exclue. Une commande
// commence par son numéro ; les autres enregistrements par un mot :
//
//   chaine FORMAT DATE DERNIER PERPETUEL       le début de la chaîne (FORMAT 2), après les
//                                              lignes d'un journal d'avant elle, prises telles
//                                              qu'elles sont (DERNIER : leur dernier numéro,
//                                              PERPETUEL : la somme de leurs totaux)
//   cloture jour|mois|annee PERIODE DATE NB TOTAL DEDUIT ENCAISSE ANNULE PERPETUEL
//   perte DATE DE A TETE PERPETUEL             une perte acceptée : les numéros DE à A et la
//                                              tête TETE manquent ; la suite part de A
//   archive DATE AAAA NB DERNIERE              l'année AAAA copiée dans archives/ : NB
//                                              enregistrements, jusqu'à l'empreinte DERNIERE
//
// Les montants en euros à deux décimales, comptés en centimes. Un jour qui a un
// enregistrement daté est clos (« cloture jour ») avant tout enregistrement d'un jour
// suivant, son mois et son année de même ; un jour clos n'en reçoit plus aucun. Une clôture
// dit les figures de sa période : les commandes du jour ; pour un mois, la somme de ses
// jours clos ; pour une année, de ses mois ; et le total perpétuel, la somme de tous les
// totaux depuis le premier enregistrement, moins les annulés.
//
// La tête, commandes.tete dans le dossier du magasin, garde l'état à la fin du journal et sa
// longueur ; elle est remplacée par renommage sous le verrou des sauvegardes, après chaque
// ajout. Un journal qui ne finit pas par l'empreinte de la tête à sa longueur (manquant,
// raccourci, remplacé) n'est plus complété.
#include "store/chaine.hpp"
#include "store/fichier.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sha2.h>
#include <unistd.h>

namespace {

constexpr std::size_t LONGUEUR_DATE = 24; // AAAA-MM-JJTHH:MM:SS+hhmm

bool chiffre(char c)
{
    return c >= '0' && c <= '9';
}

bool lireNaturel(const char* t, std::size_t n, long long& valeur)
{
    valeur = 0;
    if (n == 0 || n > 15) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!chiffre(t[i])) {
            return false;
        }
        valeur = valeur * 10 + (t[i] - '0');
    }
    return true;
}

// Une date AAAA-MM-JJTHH:MM:SS+hhmm dont le jour est du calendrier.
bool dateValide(const char* t, std::size_t n)
{
    if (n != LONGUEUR_DATE || t[10] != 'T') {
        return false;
    }
    std::array<char, 11> jour{};
    std::memcpy(jour.data(), t, 10);
    return jourValide(jour.data());
}

// Une période de la forme voulue : un jour, un mois ou une année.
bool periodeValide(const char* t, std::size_t n, Niveau niveau, Periode& p)
{
    std::size_t attendu = niveau == Niveau::Jour ? 10 : niveau == Niveau::Mois ? 7 : 4;
    if (n != attendu) {
        return false;
    }
    std::array<char, 11> jour{'0', '0', '0', '0', '-', '0', '1', '-', '0', '1', '\0'};
    std::memcpy(jour.data(), t, n);
    p = Periode{};
    std::memcpy(p.data(), t, n);
    return jourValide(jour.data());
}

// a reçoit a + b ; faux, a laissé, si une somme dépasse.
bool ajouterSommes(Sommes& a, const Sommes& b)
{
    Sommes s = a;
    if (__builtin_add_overflow(a.nb, b.nb, &s.nb) || !ajouterMontant(s.total, b.total) ||
        !ajouterMontant(s.deduit, b.deduit) || !ajouterMontant(s.encaisse, b.encaisse) ||
        !ajouterMontant(s.annule, b.annule)) {
        return false;
    }
    a = s;
    return true;
}

bool memesSommes(const Sommes& a, const Cloture& b)
{
    return a.nb == b.nb && memeMontant(a.total, b.total) && memeMontant(a.deduit, b.deduit) &&
           memeMontant(a.encaisse, b.encaisse) && memeMontant(a.annule, b.annule);
}

bool memePeriode(const Periode& a, const Periode& b)
{
    return comparer(a, b) == 0;
}

// Un enregistrement daté du jour j : jamais dans un jour, un mois ou une année clos, ni
// dans un autre jour que le jour ouvert, ni après un mois ou une année qui ne sont pas clos.
Faute dater(Etat& e, const Periode& j)
{
    if ((!vide(e.clos) && comparer(j, e.clos) <= 0) ||
        (!vide(e.moisClos) && comparer(moisDe(j), e.moisClos) <= 0) ||
        (!vide(e.anneeClose) && comparer(anneeDe(j), e.anneeClose) <= 0)) {
        return Faute::JourClos;
    }
    if (!vide(e.jour) && !memePeriode(j, e.jour)) {
        return comparer(j, e.jour) < 0 ? Faute::JourClos : Faute::JourOuvert;
    }
    bool moisOuvert = !vide(e.mois) && !memePeriode(e.mois, e.moisClos);
    bool anneeOuverte = !vide(e.annee) && !memePeriode(e.annee, e.anneeClose);
    if ((moisOuvert && !memePeriode(moisDe(j), e.mois)) ||
        (anneeOuverte && !memePeriode(anneeDe(j), e.annee))) {
        return Faute::Periode;
    }
    e.jour = j;
    return Faute::Aucune;
}

// Ajoute une commande aux ouvertes ; une table pleine n'est plus complète.
void ouvrir(Ouvertes& o, long long numero, int client, bool paiement, const Montant& total,
            const Montant& deduit, const Montant& credit)
{
    if (o.nb >= CAPACITE_OUVERTES) {
        o.complete = false;
        return;
    }
    auto i = static_cast<std::size_t>(o.nb++);
    o.numero[i] = numero;
    o.statut[i] = Statut::Recue;
    o.paiement[i] = paiement;
    o.total[i] = total;
    o.deduit[i] = deduit;
    o.credit[i] = credit;
    o.client[i] = client;
    o.position[i] = -1;
}

// Retire l'ouverte i : la dernière prend sa place.
void fermer(Ouvertes& o, int i)
{
    auto k = static_cast<std::size_t>(i);
    auto d = static_cast<std::size_t>(--o.nb);
    o.numero[k] = o.numero[d];
    o.statut[k] = o.statut[d];
    o.paiement[k] = o.paiement[d];
    o.total[k] = o.total[d];
    o.deduit[k] = o.deduit[d];
    o.credit[k] = o.credit[d];
    o.client[k] = o.client[d];
    o.position[k] = o.position[d];
}

bool finitPar(const char* corps, std::size_t longueur, const char* fin)
{
    std::size_t n = std::strlen(fin);
    return longueur >= n && std::memcmp(corps + longueur - n, fin, n) == 0;
}

Faute avancerCommande(Etat& e, const Champs& c, const char* corps, std::size_t longueur,
                      Ouvertes* ouvertes)
{
    long long numero = 0;
    long long nb = 0;
    Montant total;
    Montant credit;
    Montant deduit;
    if (!champNaturel(c, 0, numero) || c.nb < 7 || !dateValide(c.debut[1], c.longueur[1]) ||
        !champNaturel(c, 3, nb) || !champMontant(c, 4, total) || !champMontant(c, 5, credit) ||
        !champMontant(c, 6, deduit)) {
        return Faute::Format;
    }
    if (numero != e.numero + 1) {
        return Faute::Numero;
    }
    Faute f = dater(e, jourDe(c.debut[1]));
    if (f != Faute::Aucune) {
        return f;
    }
    Etat suite = e;
    ++suite.duJour.nb;
    if (!ajouterMontant(suite.duJour.total, total) ||
        !ajouterMontant(suite.duJour.deduit, deduit) || !ajouterMontant(suite.perpetuel, total)) {
        return Faute::Depassement;
    }
    e = suite;
    e.numero = numero;
    if (ouvertes != nullptr) {
        long long client = 0;
        champNaturel(c, 2, client); // un client négatif ou illisible ne se retrouve pas
        ouvrir(*ouvertes, numero, static_cast<int>(std::min<long long>(client, 2147483647)),
               finitPar(corps, longueur, " paiement"), total, deduit, credit);
    }
    return Faute::Aucune;
}

// La commande qu'une étape nomme parmi les ouvertes : son indice ; -1 et la faute (Etape si
// la table est complète, sinon Aucune : rien à vérifier) quand elle n'y est pas.
int ouverteDeLEtape(const Ouvertes* o, long long numero, Faute& faute)
{
    int i = o != nullptr ? trouverOuverte(*o, numero) : -1;
    faute = i < 0 && o != nullptr && o->complete ? Faute::Etape : Faute::Aucune;
    return i;
}

bool motDans(const Champs& c, int i, std::initializer_list<const char*> mots)
{
    return std::any_of(mots.begin(), mots.end(), [&](const char* mot) { return egal(c, i, mot); });
}

// prete N DATE
Faute preparer(Etat& e, const Champs& c, Ouvertes* o)
{
    long long numero = 0;
    if (c.nb != 3 || !champNaturel(c, 1, numero) || !dateValide(c.debut[2], c.longueur[2])) {
        return Faute::Format;
    }
    Faute faute = Faute::Aucune;
    int i = ouverteDeLEtape(o, numero, faute);
    if (numero < 1 || numero > e.numero || faute != Faute::Aucune ||
        (i >= 0 && o->statut[static_cast<std::size_t>(i)] != Statut::Recue)) {
        return Faute::Etape;
    }
    Faute f = dater(e, jourDe(c.debut[2]));
    if (f == Faute::Aucune && i >= 0) {
        o->statut[static_cast<std::size_t>(i)] = Statut::Prete;
    }
    return f;
}

// remise N DATE MOYEN MONTANT CREDIT : le montant est le total moins la déduction ; sous la
// règle de l'ajout, rien n'est crédité au comptoir.
Faute remettre(Etat& e, const Champs& c, Ouvertes* o)
{
    long long numero = 0;
    Montant montant;
    Montant credit;
    if (c.nb != 6 || !champNaturel(c, 1, numero) || !dateValide(c.debut[2], c.longueur[2]) ||
        !motDans(c, 3, {"carte", "especes", "cheque"}) || !champMontant(c, 4, montant) ||
        !champMontant(c, 5, credit)) {
        return Faute::Format;
    }
    Faute faute = Faute::Aucune;
    int i = ouverteDeLEtape(o, numero, faute);
    if (numero < 1 || numero > e.numero || faute != Faute::Aucune) {
        return Faute::Etape;
    }
    if (i >= 0) {
        auto k = static_cast<std::size_t>(i);
        Montant attendu = o->total[k];
        if (!ajouterMontant(attendu, oppose(o->deduit[k])) || !memeMontant(attendu, montant) ||
            (!o->paiement[k] && !memeMontant(credit, Montant{}))) {
            return Faute::Etape;
        }
    }
    Faute f = dater(e, jourDe(c.debut[2]));
    if (f != Faute::Aucune) {
        return f;
    }
    if (!ajouterMontant(e.duJour.encaisse, montant)) {
        return Faute::Depassement;
    }
    if (i >= 0) {
        fermer(*o, i);
    }
    return Faute::Aucune;
}

// annulation N DATE MOTIF CREDIT DEDUIT : la déduction rendue, le crédit gagné repris ; le
// total de la commande sort du total perpétuel et va aux annulés du jour.
Faute annuler(Etat& e, const Champs& c, Ouvertes* o)
{
    long long numero = 0;
    Montant credit;
    Montant deduit;
    if (c.nb != 6 || !champNaturel(c, 1, numero) || !dateValide(c.debut[2], c.longueur[2]) ||
        !motDans(c, 3, {"absent", "refus", "erreur", "rupture"}) || !champMontant(c, 4, credit) ||
        !champMontant(c, 5, deduit)) {
        return Faute::Format;
    }
    Faute faute = Faute::Aucune;
    int i = ouverteDeLEtape(o, numero, faute);
    if (numero < 1 || numero > e.numero || faute != Faute::Aucune) {
        return Faute::Etape;
    }
    if (i < 0) {
        return Faute::Relire; // le total de la commande n'est pas connu d'ici
    }
    // Le crédit repris est celui que la commande a porté : sous la règle du paiement, rien,
    // puisqu'une commande remise ne s'annule plus.
    auto k = static_cast<std::size_t>(i);
    if (!memeMontant(deduit, o->deduit[k]) || !memeMontant(credit, o->credit[k])) {
        return Faute::Etape;
    }
    Faute f = dater(e, jourDe(c.debut[2]));
    if (f != Faute::Aucune) {
        return f;
    }
    if (!ajouterMontant(e.duJour.annule, o->total[k]) ||
        !ajouterMontant(e.perpetuel, oppose(o->total[k]))) {
        return Faute::Depassement;
    }
    fermer(*o, i);
    return Faute::Aucune;
}

bool lireChampsCloture(const Champs& c, Cloture& k)
{
    if (egal(c, 1, "jour")) {
        k.niveau = Niveau::Jour;
    } else if (egal(c, 1, "mois")) {
        k.niveau = Niveau::Mois;
    } else if (egal(c, 1, "annee")) {
        k.niveau = Niveau::Annee;
    } else {
        return false;
    }
    return c.nb == 10 && periodeValide(c.debut[2], c.longueur[2], k.niveau, k.periode) &&
           dateValide(c.debut[3], c.longueur[3]) && champNaturel(c, 4, k.nb) &&
           champMontant(c, 5, k.total) && champMontant(c, 6, k.deduit) &&
           champMontant(c, 7, k.encaisse) && champMontant(c, 8, k.annule) &&
           champMontant(c, 9, k.perpetuel);
}

Faute clore(Etat& e, const Cloture& k)
{
    const Periode& p = k.periode;
    bool moisOuvert = !vide(e.mois) && !memePeriode(e.mois, e.moisClos);
    bool anneeOuverte = !vide(e.annee) && !memePeriode(e.annee, e.anneeClose);
    Sommes* sommes = &e.duJour;
    switch (k.niveau) {
    case Niveau::Jour:
        if (!vide(e.jour) && !memePeriode(p, e.jour)) {
            return Faute::JourOuvert;
        }
        if ((!vide(e.clos) && comparer(p, e.clos) <= 0) ||
            (!vide(e.moisClos) && comparer(moisDe(p), e.moisClos) <= 0) ||
            (moisOuvert && !memePeriode(moisDe(p), e.mois)) ||
            (anneeOuverte && !memePeriode(anneeDe(p), e.annee))) {
            return Faute::Periode;
        }
        break;
    case Niveau::Mois:
        if (!vide(e.jour)) {
            return Faute::JourOuvert;
        }
        if (!moisOuvert || !memePeriode(p, e.mois) ||
            (anneeOuverte && !memePeriode(anneeDe(p), e.annee))) {
            return Faute::Periode;
        }
        sommes = &e.duMois;
        break;
    case Niveau::Annee:
        if (!vide(e.jour)) {
            return Faute::JourOuvert;
        }
        if (!anneeOuverte || !memePeriode(p, e.annee) || moisOuvert) {
            return Faute::Periode;
        }
        sommes = &e.deLAnnee;
        break;
    }
    if (!memesSommes(*sommes, k) || !memeMontant(k.perpetuel, e.perpetuel)) {
        return Faute::Cloture;
    }
    if (k.niveau == Niveau::Jour) {
        if (!memePeriode(moisDe(p), e.mois)) {
            e.mois = moisDe(p);
            e.duMois = Sommes{};
        }
        if (!ajouterSommes(e.duMois, e.duJour)) {
            return Faute::Depassement;
        }
        e.duJour = Sommes{};
        e.clos = p;
        e.jour = Periode{};
    } else if (k.niveau == Niveau::Mois) {
        if (!memePeriode(anneeDe(p), e.annee)) {
            e.annee = anneeDe(p);
            e.deLAnnee = Sommes{};
        }
        if (!ajouterSommes(e.deLAnnee, e.duMois)) {
            return Faute::Depassement;
        }
        e.duMois = Sommes{};
        e.moisClos = p;
    } else {
        e.deLAnnee = Sommes{};
        e.anneeClose = p;
    }
    return Faute::Aucune;
}

// chaine FORMAT DATE DERNIER PERPETUEL
Faute commencer(Etat& e, const Champs& c)
{
    long long format = 0;
    long long dernier = 0;
    Montant perpetuel;
    if (c.nb != 5 || !champNaturel(c, 1, format) || !dateValide(c.debut[2], c.longueur[2]) ||
        !champNaturel(c, 3, dernier) || !champMontant(c, 4, perpetuel)) {
        return Faute::Format;
    }
    if (format != FORMAT_CHAINE) {
        return Faute::Format; // une version que ce programme ne sait pas vérifier
    }
    if (e.chainee || dernier < e.numero || !memeMontant(perpetuel, e.sommeAnciennes)) {
        return Faute::Debut;
    }
    Faute f = dater(e, jourDe(c.debut[2]));
    if (f != Faute::Aucune) {
        return f;
    }
    e.numero = dernier;
    e.perpetuel = perpetuel;
    return Faute::Aucune;
}

// perte DATE DE A TETE PERPETUEL
Faute perdre(Etat& e, const Champs& c)
{
    long long de = 0;
    long long a = 0;
    Montant perpetuel;
    if (c.nb != 6 || !dateValide(c.debut[1], c.longueur[1]) || !champNaturel(c, 2, de) ||
        !champNaturel(c, 3, a) || c.longueur[4] != LONGUEUR_EMPREINTE ||
        !champMontant(c, 5, perpetuel)) {
        return Faute::Format;
    }
    if (de != e.numero + 1 || a + 1 < de) {
        return Faute::Numero;
    }
    Faute f = dater(e, jourDe(c.debut[1]));
    if (f != Faute::Aucune) {
        return f;
    }
    e.numero = a;
    e.perpetuel = perpetuel;
    return Faute::Aucune;
}

// archive DATE AAAA NB DERNIERE
Faute archiver(const Etat& e, const Champs& c)
{
    Periode annee{};
    long long nb = 0;
    if (c.nb != 5 || !dateValide(c.debut[1], c.longueur[1]) ||
        !periodeValide(c.debut[2], c.longueur[2], Niveau::Annee, annee) ||
        !champNaturel(c, 3, nb) || c.longueur[4] != LONGUEUR_EMPREINTE) {
        return Faute::Format;
    }
    // Comme une clôture, une archive n'ouvre aucun jour : elle se fait le soir même.
    return vide(e.anneeClose) || comparer(annee, e.anneeClose) > 0 ? Faute::Periode : Faute::Aucune;
}

// code N DATE, codefaux N DATE ECHECS, blocage N DATE : des événements du client N, qui
// n'ouvrent aucun jour (le bureau donne un code même un jour clos).
Faute evenementDeCode(Sorte sorte, const Champs& c)
{
    long long client = 0;
    long long echecs = 0;
    int attendus = sorte == Sorte::CodeFaux ? 4 : 3;
    bool echecsLus = sorte != Sorte::CodeFaux || (champNaturel(c, 3, echecs) && echecs >= 1);
    return c.nb == attendus && champNaturel(c, 1, client) && client > 0 &&
                   dateValide(c.debut[2], c.longueur[2]) && echecsLus
               ? Faute::Aucune
               : Faute::Format;
}

Faute avancer(Etat& e, Sorte sorte, const char* corps, std::size_t longueur, Ouvertes* o)
{
    Champs c = decouper(corps, longueur);
    switch (sorte) {
    case Sorte::Commande:
        return avancerCommande(e, c, corps, longueur, o);
    case Sorte::Prete:
        return preparer(e, c, o);
    case Sorte::Remise:
        return remettre(e, c, o);
    case Sorte::Annulation:
        return annuler(e, c, o);
    case Sorte::Code:
    case Sorte::CodeFaux:
    case Sorte::Blocage:
        return evenementDeCode(sorte, c);
    case Sorte::Cloture: {
        Cloture k;
        return lireChampsCloture(c, k) ? clore(e, k) : Faute::Format;
    }
    case Sorte::Chaine:
        return commencer(e, c);
    case Sorte::Perte:
        return perdre(e, c);
    case Sorte::Archive:
        return archiver(e, c);
    default:
        return Faute::Format;
    }
}

// Une ligne d'avant la chaîne, prise telle qu'elle est : une commande y compte pour le
// numéro et la somme des totaux, toute autre ligne n'y compte pas.
Faute prendreAncienne(Etat& e, const char* ligne, std::size_t longueur)
{
    static Commande commande;
    if (!lireCommande(ligne, longueur, commande)) {
        return Faute::Aucune;
    }
    e.anciennes = commande.numero;
    e.numero = std::max<long long>(e.numero, commande.numero);
    std::array<char, 32> texte{};
    std::snprintf(texte.data(), texte.size(), "%.2f", static_cast<double>(commande.total));
    Montant total;
    if (lireMontant(texte.data(), std::strlen(texte.data()), total)) {
        ajouterMontant(e.sommeAnciennes, total); // au-delà de 54 chiffres : ignorée
    }
    return Faute::Aucune;
}

} // namespace

// Découpe les CHAMPS_MAX premiers champs ; le dernier garde le reste de la ligne.
Champs decouper(const char* ligne, std::size_t longueur)
{
    Champs c;
    std::size_t i = 0;
    while (i <= longueur && c.nb < CHAMPS_MAX) {
        const void* espace =
            c.nb + 1 < CHAMPS_MAX ? std::memchr(ligne + i, ' ', longueur - i) : nullptr;
        std::size_t fin = espace != nullptr
                              ? static_cast<std::size_t>(static_cast<const char*>(espace) - ligne)
                              : longueur;
        c.debut[c.nb] = ligne + i;
        c.longueur[c.nb] = fin - i;
        ++c.nb;
        i = fin + 1;
    }
    return c;
}

bool egal(const Champs& c, int i, const char* mot)
{
    std::size_t n = std::strlen(mot);
    return i < c.nb && c.longueur[i] == n && std::memcmp(c.debut[i], mot, n) == 0;
}

bool champNaturel(const Champs& c, int i, long long& v)
{
    return i < c.nb && lireNaturel(c.debut[i], c.longueur[i], v);
}

bool champMontant(const Champs& c, int i, Montant& v)
{
    return i < c.nb && lireMontant(c.debut[i], c.longueur[i], v);
}

bool empreinteDe(const char* ligne, std::size_t longueur, Hex& empreinte, std::size_t& corps)
{
    if (longueur < LONGUEUR_EMPREINTE + 2 || ligne[longueur - LONGUEUR_EMPREINTE - 1] != ' ') {
        return false;
    }
    const char* e = ligne + longueur - LONGUEUR_EMPREINTE;
    for (std::size_t i = 0; i < LONGUEUR_EMPREINTE; ++i) {
        if (!chiffre(e[i]) && (e[i] < 'a' || e[i] > 'f')) {
            return false;
        }
    }
    std::memcpy(empreinte.data(), e, LONGUEUR_EMPREINTE);
    empreinte.back() = '\0';
    corps = longueur - LONGUEUR_EMPREINTE - 1;
    return true;
}

bool lireCloture(const char* ligne, std::size_t longueur, Cloture& cloture, Hex& empreinte)
{
    std::size_t corps = 0;
    return sorteDe(ligne, longueur) == Sorte::Cloture &&
           empreinteDe(ligne, longueur, empreinte, corps) &&
           lireChampsCloture(decouper(ligne, corps), cloture);
}

Hex empreinteNulle()
{
    Hex h{};
    std::memset(h.data(), '0', LONGUEUR_EMPREINTE);
    return h;
}

Hex chainer(const Hex& precedente, const char* corps, std::size_t longueur)
{
    SHA2_CTX contexte;
    SHA256Init(&contexte);
    SHA256Update(&contexte, reinterpret_cast<const std::uint8_t*>(precedente.data()),
                 LONGUEUR_EMPREINTE);
    SHA256Update(&contexte, reinterpret_cast<const std::uint8_t*>(" "), 1);
    SHA256Update(&contexte, reinterpret_cast<const std::uint8_t*>(corps), longueur);
    Hex h{};
    SHA256End(&contexte, h.data());
    return h;
}

Sorte sorteDe(const char* ligne, std::size_t longueur)
{
    auto mot = [&](const char* m) {
        std::size_t n = std::strlen(m);
        return longueur > n && std::memcmp(ligne, m, n) == 0 && ligne[n] == ' ';
    };
    if (longueur > 0 && ligne[0] == '#') {
        return Sorte::Entete;
    }
    if (longueur > 0 && chiffre(ligne[0])) {
        return Sorte::Commande;
    }
    if (mot("cloture")) {
        return Sorte::Cloture;
    }
    if (mot("chaine")) {
        return Sorte::Chaine;
    }
    if (mot("perte")) {
        return Sorte::Perte;
    }
    if (mot("prete")) {
        return Sorte::Prete;
    }
    if (mot("remise")) {
        return Sorte::Remise;
    }
    if (mot("annulation")) {
        return Sorte::Annulation;
    }
    if (mot("code")) {
        return Sorte::Code;
    }
    if (mot("codefaux")) {
        return Sorte::CodeFaux;
    }
    if (mot("blocage")) {
        return Sorte::Blocage;
    }
    return mot("archive") ? Sorte::Archive : Sorte::Inconnue;
}

void lirePremiereLigne(const char* ligne, std::size_t longueur, Etat& etat)
{
    std::size_t n = std::strlen(ENTETE_JOURNAL);
    etat.anciennesPermises = !(longueur == n && std::memcmp(ligne, ENTETE_JOURNAL, n) == 0);
}

Etat etatInitial()
{
    Etat e;
    e.empreinte = empreinteNulle();
    return e;
}

const char* direFaute(Faute faute)
{
    switch (faute) {
    case Faute::Aucune:
        return "intact";
    case Faute::Format:
        return "ligne qui n'est pas un enregistrement du journal";
    case Faute::Empreinte:
        return "empreinte fausse : la ligne, ou une ligne d'avant, a été changée, retirée ou "
               "déplacée";
    case Faute::Numero:
        return "numéro qui ne suit pas le précédent : une commande manque ou se répète";
    case Faute::JourClos:
        return "daté d'un jour déjà clos, ou d'avant l'enregistrement précédent";
    case Faute::JourOuvert:
        return "daté d'un jour suivant, le jour précédent n'étant pas clos";
    case Faute::Cloture:
        return "clôture dont les figures ne sont pas celles des enregistrements qu'elle clôt";
    case Faute::Periode:
        return "hors de l'ordre des clôtures : un mois ou une année d'avant n'est pas clos, ou "
               "la période l'est déjà";
    case Faute::Debut:
        return "début de chaîne qui ne dit pas ce qui le précède";
    case Faute::Depassement:
        return "sommes hors des limites du journal";
    case Faute::Etape:
        return "étape au comptoir hors de la vie de sa commande (inconnue, déjà remise ou "
               "annulée, ou des montants qui ne sont pas les siens)";
    case Faute::Relire:
        return "annulation d'une commande qui n'est pas connue d'ici";
    }
    return "";
}

int trouverOuverte(const Ouvertes& o, long long numero)
{
    for (int i = 0; i < o.nb; ++i) {
        if (o.numero[static_cast<std::size_t>(i)] == numero) {
            return i;
        }
    }
    return -1;
}

Faute suivre(Etat& etat, const char* ligne, std::size_t longueur, Ouvertes* ouvertes)
{
    Sorte sorte = sorteDe(ligne, longueur);
    Hex empreinte{};
    std::size_t corps = 0;
    bool chainee = empreinteDe(ligne, longueur, empreinte, corps);
    // Avant la chaîne, une ligne qui n'a pas la forme d'un enregistrement chaîné est prise
    // telle qu'elle est ; un mot d'enregistrement sans empreinte, lui, est une faute.
    bool ancienne = sorte == Sorte::Commande || sorte == Sorte::Inconnue || sorte == Sorte::Entete;
    if (!etat.chainee && !chainee && ancienne && etat.anciennesPermises) {
        return prendreAncienne(etat, ligne, longueur);
    }
    if (!chainee) {
        return Faute::Format;
    }
    if (!etat.chainee && sorte != Sorte::Chaine && sorte != Sorte::Perte) {
        return Faute::Debut;
    }
    if (chainer(etat.empreinte, ligne, corps) != empreinte) {
        return Faute::Empreinte;
    }
    static Etat suite;
    suite = etat;
    Faute faute = avancer(suite, sorte, ligne, corps, ouvertes);
    if (faute == Faute::Aucune) {
        suite.empreinte = empreinte;
        suite.chainee = true;
        etat = suite;
    }
    return faute;
}

Periode jourDe(const char* date)
{
    Periode p{};
    std::memcpy(p.data(), date, 10);
    return p;
}

Periode moisDe(const Periode& p)
{
    Periode m{};
    std::memcpy(m.data(), p.data(), 7);
    return m;
}

Periode anneeDe(const Periode& p)
{
    Periode a{};
    std::memcpy(a.data(), p.data(), 4);
    return a;
}

bool vide(const Periode& p)
{
    return p[0] == '\0';
}

int comparer(const Periode& a, const Periode& b)
{
    return std::strcmp(a.data(), b.data());
}

bool dernierDuMois(const Periode& jour)
{
    Periode lendemain = jour;
    int j = (jour[8] - '0') * 10 + (jour[9] - '0') + 1;
    lendemain[8] = static_cast<char>('0' + j / 10);
    lendemain[9] = static_cast<char>('0' + j % 10);
    return !jourValide(lendemain.data());
}

bool dernierDeLAnnee(const Periode& jour)
{
    return std::strcmp(jour.data() + 4, "-12-31") == 0;
}

std::size_t composerCloture(const Etat& e, Niveau niveau, const Periode& periode, const char* date,
                            char* corps, std::size_t place)
{
    const Sommes& s = niveau == Niveau::Jour   ? e.duJour
                      : niveau == Niveau::Mois ? e.duMois
                                               : e.deLAnnee;
    const char* nom = niveau == Niveau::Jour ? "jour" : niveau == Niveau::Mois ? "mois" : "annee";
    std::array<TexteMontant, 5> t{};
    int n = std::snprintf(corps, place, "cloture %s %s %s %lld %s %s %s %s %s", nom, periode.data(),
                          date, s.nb, ecrireMontant(s.total, t[0]), ecrireMontant(s.deduit, t[1]),
                          ecrireMontant(s.encaisse, t[2]), ecrireMontant(s.annule, t[3]),
                          ecrireMontant(e.perpetuel, t[4]));
    return n < 0 || static_cast<std::size_t>(n) >= place ? 0 : static_cast<std::size_t>(n);
}

bool ajouterEnregistrement(Etat& etat, const char* corps, std::size_t longueur, char* texte,
                           std::size_t place, std::size_t& fait, Ouvertes* ouvertes)
{
    if (fait + longueur + LONGUEUR_EMPREINTE + 2 > place) {
        errno = EFBIG;
        return false;
    }
    char* ligne = texte + fait;
    std::memmove(ligne, corps, longueur);
    Hex empreinte = chainer(etat.empreinte, ligne, longueur);
    ligne[longueur] = ' ';
    std::memcpy(ligne + longueur + 1, empreinte.data(), LONGUEUR_EMPREINTE);
    if (suivre(etat, ligne, longueur + 1 + LONGUEUR_EMPREINTE, ouvertes) != Faute::Aucune) {
        errno = EBADMSG;
        return false;
    }
    ligne[longueur + 1 + LONGUEUR_EMPREINTE] = '\n';
    fait += longueur + LONGUEUR_EMPREINTE + 2;
    return true;
}

bool preparerAjout(Etat& e, const Periode& jour, const char* date, long long dernierAncien,
                   char* texte, std::size_t place, std::size_t& fait)
{
    if ((!vide(e.clos) && comparer(jour, e.clos) <= 0) ||
        (!vide(e.jour) && comparer(jour, e.jour) < 0)) {
        errno = EDOM;
        return false;
    }
    std::array<char, 256> corps{};
    if (!e.chainee) {
        TexteMontant somme{};
        int n = std::snprintf(corps.data(), corps.size(), "chaine %d %s %lld %s", FORMAT_CHAINE,
                              date, std::max(e.numero, dernierAncien),
                              ecrireMontant(e.sommeAnciennes, somme));
        if (!ajouterEnregistrement(e, corps.data(), static_cast<std::size_t>(n), texte, place,
                                   fait)) {
            return false;
        }
    }
    auto clore = [&](Niveau niveau, const Periode& periode) {
        std::size_t n = composerCloture(e, niveau, periode, date, corps.data(), corps.size());
        return n > 0 && ajouterEnregistrement(e, corps.data(), n, texte, place, fait);
    };
    if (!vide(e.jour) && comparer(e.jour, jour) < 0 && !clore(Niveau::Jour, e.jour)) {
        return false;
    }
    Periode mois = e.mois;
    if (!vide(mois) && !memePeriode(mois, e.moisClos) && comparer(mois, moisDe(jour)) < 0 &&
        !clore(Niveau::Mois, mois)) {
        return false;
    }
    Periode annee = e.annee;
    bool anneeFinie =
        !vide(annee) && !memePeriode(annee, e.anneeClose) && comparer(annee, anneeDe(jour)) < 0;
    return !anneeFinie || clore(Niveau::Annee, annee);
}

namespace {

constexpr int CHAMPS_ETAT = 31;

void ecrireSommes(const Sommes& s, char* texte, std::size_t place, std::size_t& fait)
{
    std::array<TexteMontant, 4> t{};
    int n = std::snprintf(texte + fait, place - fait, " %lld %s %s %s %s", s.nb,
                          ecrireMontant(s.total, t[0]), ecrireMontant(s.deduit, t[1]),
                          ecrireMontant(s.encaisse, t[2]), ecrireMontant(s.annule, t[3]));
    fait += n > 0 ? static_cast<std::size_t>(n) : 0;
}

const char* ouTiret(const Periode& p)
{
    return vide(p) ? "-" : p.data();
}

bool lirePeriode(const char* t, std::size_t n, Periode& p)
{
    p = Periode{};
    if (n == 1 && t[0] == '-') {
        return true;
    }
    if (n == 0 || n >= p.size()) {
        return false;
    }
    std::memcpy(p.data(), t, n);
    return true;
}

} // namespace

std::size_t composerEtat(const Etat& e, long long taille, char* texte, std::size_t place)
{
    std::array<TexteMontant, 2> t{};
    int n = std::snprintf(
        texte, place, "etat 1 %lld %d %s %lld %s %lld %s %s %s %s %s %s %s", taille,
        e.chainee ? 1 : 0, e.empreinte.data(), e.numero, ecrireMontant(e.perpetuel, t[0]),
        e.anciennes, ecrireMontant(e.sommeAnciennes, t[1]), ouTiret(e.jour), ouTiret(e.clos),
        ouTiret(e.mois), ouTiret(e.moisClos), ouTiret(e.annee), ouTiret(e.anneeClose));
    if (n < 0 || static_cast<std::size_t>(n) >= place) {
        return 0;
    }
    auto fait = static_cast<std::size_t>(n);
    for (const Sommes* s : {&e.duJour, &e.duMois, &e.deLAnnee}) {
        ecrireSommes(*s, texte, place, fait);
    }
    int n2 = std::snprintf(texte + fait, place - fait, " %d", e.anciennesPermises ? 1 : 0);
    fait += n2 > 0 ? static_cast<std::size_t>(n2) : 0;
    return fait < place - 1 ? fait : 0;
}

bool lireEtat(const char* texte, std::size_t longueur, Etat& e, long long& taille)
{
    // Les champs un à un, sans la limite de decouper.
    std::array<const char*, CHAMPS_ETAT + 1> d{};
    std::array<std::size_t, CHAMPS_ETAT + 1> n{};
    int nb = 0;
    for (std::size_t i = 0; i <= longueur && nb <= CHAMPS_ETAT;) {
        const void* espace = std::memchr(texte + i, ' ', longueur - i);
        std::size_t fin = espace != nullptr
                              ? static_cast<std::size_t>(static_cast<const char*>(espace) - texte)
                              : longueur;
        d[nb] = texte + i;
        n[nb] = fin - i;
        ++nb;
        i = fin + 1;
    }
    long long version = 0;
    long long chainee = 0;
    e = etatInitial();
    if (nb != CHAMPS_ETAT || n[0] != 4 || std::memcmp(d[0], "etat", 4) != 0 ||
        !lireNaturel(d[1], n[1], version) || version != 1 || !lireNaturel(d[2], n[2], taille) ||
        !lireNaturel(d[3], n[3], chainee) || n[4] != LONGUEUR_EMPREINTE ||
        !lireNaturel(d[5], n[5], e.numero) || !lireMontant(d[6], n[6], e.perpetuel) ||
        !lireNaturel(d[7], n[7], e.anciennes) || !lireMontant(d[8], n[8], e.sommeAnciennes)) {
        return false;
    }
    e.chainee = chainee == 1;
    std::memcpy(e.empreinte.data(), d[4], LONGUEUR_EMPREINTE);
    std::array<Periode*, 6> periodes{&e.jour,     &e.clos,  &e.mois,
                                     &e.moisClos, &e.annee, &e.anneeClose};
    for (std::size_t i = 0; i < periodes.size(); ++i) {
        if (!lirePeriode(d[9 + i], n[9 + i], *periodes[i])) {
            return false;
        }
    }
    std::array<Sommes*, 3> sommes{&e.duJour, &e.duMois, &e.deLAnnee};
    for (std::size_t k = 0; k < sommes.size(); ++k) {
        Sommes& s = *sommes[k];
        std::size_t i = 15 + k * 5;
        if (!lireNaturel(d[i], n[i], s.nb) || !lireMontant(d[i + 1], n[i + 1], s.total) ||
            !lireMontant(d[i + 2], n[i + 2], s.deduit) ||
            !lireMontant(d[i + 3], n[i + 3], s.encaisse) ||
            !lireMontant(d[i + 4], n[i + 4], s.annule)) {
            return false;
        }
    }
    long long permises = 0;
    if (!lireNaturel(d[30], n[30], permises) || permises > 1) {
        return false;
    }
    e.anciennesPermises = permises == 1;
    return true;
}
