// Le comptoir : la vie d'une commande, lue au journal, et ses étapes, écrites sous le verrou
// du registre après relecture de tout le journal, qui seule dit où en est chaque commande :
// jamais deux fois remise, jamais annulée après sa remise, même de deux comptoirs à la fois.
// Les enregistrements des étapes sont décrits en tête de store/chaine.cpp.
#include "store/comptoir.hpp"
#include "store/journal.hpp"
#include "store/sauvegarde.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Copies field i into a fixed 16-byte word, cut to 15 characters so that the terminator fits. A
// field the line does not have gives an empty word, which keeps older or shorter records readable.
void copierMot(const Champs& c, int i, std::array<char, 16>& mot)
{
    std::size_t n =
        i < c.nb ? std::min(c.longueur[static_cast<std::size_t>(i)], mot.size() - 1) : 0;
    std::memcpy(mot.data(), i < c.nb ? c.debut[static_cast<std::size_t>(i)] : "", n);
    mot[n] = '\0';
}

// Le numéro d'une ligne qui nomme une commande (la commande elle-même, ou l'une de ses étapes),
// 0 sinon ; l'étape lue dans etape.
long long numeroNomme(const char* ligne, std::size_t longueur, Sorte sorte, EtapeLue& etape)
{
    Hex empreinte{};
    std::size_t corps = longueur;
    empreinteDe(ligne, longueur, empreinte, corps);
    // Only the first corps bytes are split, so what empreinteDe sets apart does not count as a
    // field.
    Champs c = decouper(ligne, corps);
    long long numero = 0;
    // An order line carries its number in field 0, while a step line starts with its keyword and
    // carries it in field 1, the layout composerCorps writes.
    if (sorte == Sorte::Commande) {
        return champNaturel(c, 0, numero) ? numero : 0;
    }
    if (sorte != Sorte::Prete && sorte != Sorte::Remise && sorte != Sorte::Annulation) {
        return 0;
    }
    // The date must leave one byte free in its array: memcpy adds no terminator, and the zeros
    // from the reset below provide it.
    if (!champNaturel(c, 1, numero) || c.nb < 3 || c.longueur[2] + 1 > etape.date.size()) {
        return 0;
    }
    etape = EtapeLue{};
    etape.sorte = sorte;
    std::memcpy(etape.date.data(), c.debut[2], c.longueur[2]);
    copierMot(c, 3, etape.mot);
    // Fields 4 and 5 change meaning with the step: amount collected then credit earned for a
    // remise, credit taken back then deduction returned for an annulation. This order must match
    // composerCorps.
    if (sorte == Sorte::Remise) {
        champMontant(c, 4, etape.montant);
        champMontant(c, 5, etape.credit);
    } else if (sorte == Sorte::Annulation) {
        champMontant(c, 4, etape.credit);
        champMontant(c, 5, etape.deduit);
    }
    return numero;
}

// Porte une ligne du journal à l'histoire de la commande numero.
void noterDansLHistoire(const char* ligne, std::size_t longueur, long long numero, Histoire& h)
{
    Sorte sorte = sorteDe(ligne, longueur);
    EtapeLue etape;
    if (numeroNomme(ligne, longueur, sorte, etape) != numero) {
        return;
    }
    if (sorte == Sorte::Commande) {
        h.trouvee = lireCommande(ligne, longueur, h.commande);
        h.paiement = h.commande.paiement;
        h.vie = h.trouvee ? Vie::Recue : h.vie;
        return;
    }
    // numeroNomme gives a nonzero number to only four kinds of line and the order line has already
    // returned, so the last branch can only be an annulation.
    h.vie = sorte == Sorte::Prete    ? Vie::Prete
            : sorte == Sorte::Remise ? Vie::Remise
                                     : Vie::Annulee;
    // Past CAPACITE_ETAPES the step is no longer kept, but vie has already moved on, so the state
    // stays that of the last line read.
    if (h.nb < CAPACITE_ETAPES) {
        h.etapes[static_cast<std::size_t>(h.nb++)] = etape;
    }
}

// Suit tout le journal de fd (l'en-tête passé) : l'état à sa fin, les commandes ouvertes avec
// leur position, et l'histoire de la commande numero (0 : aucune). Faux, errno posé (EBADMSG :
// faute et ligne dans accord).
bool suivreLeJournal(int fd, long long taille, long long numero, Etat& etat, Ouvertes& ouvertes,
                     Histoire& histoire, Accord& accord)
{
    // The outputs are cleared here because callers pass static objects that still hold the
    // previous reading.
    etat = etatInitial();
    ouvertes = Ouvertes{};
    histoire = Histoire{};
    long long ligne = 0;
    bool lu = parcourirLignes(fd, 0, taille, [&](const char* l, std::size_t n, long long pos) {
        ++ligne;
        // Only a header on the very first line is read this way; one found further down goes
        // through suivre like any other record.
        if (ligne == 1 && sorteDe(l, n) == Sorte::Entete) {
            lirePremiereLigne(l, n, etat);
            return true;
        }
        int avant = ouvertes.nb;
        accord.faute = suivre(etat, l, n, &ouvertes);
        accord.ligne = ligne;
        if (accord.faute != Faute::Aucune) {
            return false;
        }
        // A growing count means this line opened an order, stored at the old end of the table; its
        // byte position goes in the same slot, for lireCommandeA to use later.
        if (ouvertes.nb > avant) {
            ouvertes.position[static_cast<std::size_t>(avant)] = pos;
        }
        // Without this test, number 0 would match the 0 that numeroNomme returns for unrelated
        // lines, and noterDansLHistoire would take them for cancellations.
        if (numero > 0) {
            noterDansLHistoire(l, n, numero, histoire);
        }
        return true;
    });
    // The callback stops the walk on a fault, which is not a read error; this turns it into
    // EBADMSG so that callers see a failure either way.
    if (lu && accord.faute != Faute::Aucune) {
        errno = EBADMSG;
        return false;
    }
    return lu;
}

// Returns the text inside t, so t must live until the text has been used.
const char* texteDe(const Montant& m, TexteMontant& t)
{
    return ecrireMontant(m, t);
}

// Le corps de l'étape, daté de date, ses montants déjà dans etape.
std::size_t composerCorps(const EtapeDemandee& d, const EtapeLue& etape, const char* date,
                          std::array<char, 256>& corps)
{
    // Two buffers, because both amounts are read by the same snprintf call; a shared one would
    // print the same text twice.
    std::array<TexteMontant, 2> t{};
    int n = 0;
    switch (d.pas) {
    case Pas::Prete:
        n = std::snprintf(corps.data(), corps.size(), "prete %lld %s", d.numero, date);
        break;
    case Pas::Remise:
        n = std::snprintf(corps.data(), corps.size(), "remise %lld %s %s %s %s", d.numero, date,
                          d.mot, texteDe(etape.montant, t[0]), texteDe(etape.credit, t[1]));
        break;
    case Pas::Annulation:
        n = std::snprintf(corps.data(), corps.size(), "annulation %lld %s %s %s %s", d.numero, date,
                          d.mot, texteDe(etape.credit, t[0]), texteDe(etape.deduit, t[1]));
        break;
    }
    // A truncated record counts as a failure: returning 0 keeps half a line from reaching the
    // journal.
    return n > 0 && static_cast<std::size_t>(n) < corps.size() ? static_cast<std::size_t>(n) : 0;
}

// Tout ce qu'un passage de franchir garde entre la relecture et l'écriture.
struct Passage {
    // These pointers own nothing. They refer to objects held by franchir or its caller, and bundle
    // them because the changerCagnotte callback receives a single context pointer.
    const EtapeDemandee* demande = nullptr;
    EtapeFaite* faite = nullptr;
    Tenue* tenue = nullptr;
    Etat* etat = nullptr;
    Ouvertes* ouvertes = nullptr;
};

// L'étape au journal : d'abord ce qu'un jour nouveau demande (clôtures), puis elle, en une
// écriture, et la tête. Faux, errno posé.
bool journaliser(Passage& p)
{
    EtapeFaite& f = *p.faite;
    dater(f.etape.date);
    Periode jour = jourDe(f.etape.date.data());
    f.ecrits.longueur = 0;
    std::array<char, 256> corps{};
    std::size_t n = composerCorps(*p.demande, f.etape, f.etape.date.data(), corps);
    // Refused before anything is prepared, so neither the state nor the journal has moved.
    if (n == 0) {
        errno = EFBIG;
        return false;
    }
    // The first two calls add to the same buffer and advance the state in memory; ecrireTenue runs
    // only if both succeed, so the closings and the step go out together.
    return preparerAjout(*p.etat, jour, f.etape.date.data(), 0, f.ecrits.texte.data(),
                         f.ecrits.texte.size(), f.ecrits.longueur) &&
           ajouterEnregistrement(*p.etat, corps.data(), n, f.ecrits.texte.data(),
                                 f.ecrits.texte.size(), f.ecrits.longueur, p.ouvertes) &&
           ecrireTenue(*p.tenue, f.ecrits.texte.data(), f.ecrits.longueur);
}

// Le rappel de changerCagnotte : le crédit d'une remise est ce que la cagnotte écrite gagne,
// au centime de ce que le registre écrit.
bool journaliserAuRegistre(void* contexte, float avant, float apres)
{
    auto& p = *static_cast<Passage*>(contexte);
    // Both balances are rounded to two decimals before subtracting, as the register shows them.
    // From 10.004 to 11.006 the texts are 10.00 and 11.01, so the credit is 1.01, not the 1.00
    // that rounding the raw difference would give.
    if (p.demande->pas == Pas::Remise) {
        std::array<char, 64> a{};
        std::array<char, 64> b{};
        int na = std::snprintf(a.data(), a.size(), "%.2f", static_cast<double>(avant));
        int nb = std::snprintf(b.data(), b.size(), "%.2f", static_cast<double>(apres));
        Montant ecritAvant;
        Montant ecritApres;
        if (na <= 0 || nb <= 0 ||
            !lireMontant(a.data(), static_cast<std::size_t>(na), ecritAvant) ||
            !lireMontant(b.data(), static_cast<std::size_t>(nb), ecritApres) ||
            !ajouterMontant(ecritApres, oppose(ecritAvant))) {
            errno = ERANGE;
            return false;
        }
        p.faite->etape.credit = ecritApres;
    }
    return journaliser(p);
}

bool egalMot(const std::array<char, 16>& mot, const char* attendu)
{
    return std::strcmp(mot.data(), attendu) == 0;
}

// Prete is allowed only from Recue, the other two steps from Recue or Prete. An unknown, handed
// over or cancelled order therefore refuses every step.
bool vivante(Vie vie, Pas pas)
{
    return pas == Pas::Prete ? vie == Vie::Recue : vie == Vie::Recue || vie == Vie::Prete;
}

} // namespace

bool lireHistoire(long long numero, Histoire& histoire)
{
    long long taille = 0;
    Descripteur journal(ouvrirJournalEnLecture(taille));
    histoire = Histoire{};
    // A journal that does not exist yet is not an error: the result is true with an empty history,
    // trouvee false and vie Inconnue.
    if (journal.fd < 0) {
        return errno == ENOENT;
    }
    return parcourirLignes(journal.fd, 0, taille, [&](const char* l, std::size_t n, long long) {
        noterDansLHistoire(l, n, numero, histoire);
        return true;
    });
}

bool lireOuvertes(Ouvertes& ouvertes)
{
    long long taille = 0;
    Descripteur journal(ouvrirJournalEnLecture(taille));
    ouvertes = Ouvertes{};
    if (journal.fd < 0) {
        return errno == ENOENT;
    }
    static Etat etat;
    static Histoire aucune;
    static Accord accord;
    // Number 0 asks for no history; aucune is there only to fill the parameter.
    return suivreLeJournal(journal.fd, taille, 0, etat, ouvertes, aucune, accord);
}

Issue franchir(const EtapeDemandee& demande, EtapeFaite& faite, Accord& accord)
{
    // Declared before tenue, so destroyed after it: the order of these two locals matters.
    Verrou verrou;
    const Verrou* tenu = verrouillerDonnees(verrou, CHEMIN_CLIENTS) ? &verrou : nullptr;
    Tenue tenue;
    if (!ouvrirTenue(tenue, false, tenu)) {
        accord = tenue.accord;
        return Issue::Echec;
    }
    static Etat etat; // grands : hors de la pile
    static Ouvertes ouvertes;
    if (!suivreLeJournal(tenue.fd, tenue.taille, demande.numero, etat, ouvertes, faite.histoire,
                         tenue.accord)) {
        accord = tenue.accord;
        return Issue::Echec;
    }
    accord = tenue.accord;
    Histoire& h = faite.histoire;
    // faite.histoire is already filled at this point, so a refused caller can tell the user where
    // the order stands.
    if (!vivante(h.vie, demande.pas)) {
        return Issue::Impossible;
    }
    int i = trouverOuverte(ouvertes, demande.numero);
    if (i < 0) {
        return Issue::Impossible; // au-delà de ce que la table tient
    }
    auto k = static_cast<std::size_t>(i);
    faite.etape = EtapeLue{};
    faite.etape.sorte = demande.pas == Pas::Prete    ? Sorte::Prete
                        : demande.pas == Pas::Remise ? Sorte::Remise
                                                     : Sorte::Annulation;
    std::snprintf(faite.etape.mot.data(), faite.etape.mot.size(), "%s", demande.mot);
    // The amount to collect is the total less the deduction: 30.00 with 5.00 deducted gives 25.00.
    faite.etape.montant = ouvertes.total[k];
    ajouterMontant(faite.etape.montant, oppose(ouvertes.deduit[k]));
    // A cancellation takes back the credit recorded for the order. A remise starts at zero, and
    // journaliserAuRegistre fills in its credit if the balance changes.
    faite.etape.credit = demande.pas == Pas::Annulation ? ouvertes.credit[k] : Montant{};
    faite.etape.deduit = ouvertes.deduit[k];
    tenue.accord.etat = etat; // l'état relu, avec ses commandes ouvertes : celui qui avance
    Passage p{&demande, &faite, &tenue, &tenue.accord.etat, &ouvertes};
    const Commande& c = h.commande;
    // Only a remise under the payment rule earns credit, on the total less the deduction. A
    // cancellation returns the deduction and takes back the credit: 5.00 deducted and 2.00
    // credited change the balance by +3.00.
    double changement = demande.pas == Pas::Remise && h.paiement
                            ? (static_cast<double>(c.total) - c.deduit) * TAUX_CAGNOTTE
                        : demande.pas == Pas::Annulation ? c.deduit - c.credit
                                                         : 0.0;
    if (changement == 0.0) { // rien à porter au registre
        bool ecrit = journaliser(p);
        accord = tenue.accord;
        return ecrit ? Issue::Faite : Issue::Echec;
    }
    // The journal write happens inside this call, through the callback, because a remise's credit
    // is known only once the balances before and after are.
    faite.cagnotte =
        changerCagnotte(c.numClient, changement, tenu, journaliserAuRegistre, &p, faite.registre);
    accord = tenue.accord;
    // Un registre qui n'a pas pu s'écrire après l'étape : elle est au journal, le comptoir le
    // dit, à reprendre au bureau.
    bool auJournal = faite.cagnotte == CagnotteAuComptoir::Portee ||
                     faite.cagnotte == CagnotteAuComptoir::RegistreRate;
    return auJournal ? Issue::Faite : Issue::Echec;
}

bool lireCommandeA(long long position, Commande& commande)
{
    long long taille = 0;
    Descripteur journal(ouvrirJournalEnLecture(taille));
    bool lue = false;
    return journal.fd >= 0 &&
           parcourirLignes(journal.fd, position, taille,
                           [&](const char* l, std::size_t n, long long) {
                               // Returning false stops after one line; lue then tells whether that
                               // line really was an order, since the walk itself does not say.
                               lue = lireCommande(l, n, commande);
                               return false;
                           }) &&
           lue;
}

bool lireJournee(const Periode& jour, Journee& j)
{
    j = Journee{};
    long long taille = 0;
    Descripteur journal(ouvrirJournalEnLecture(taille));
    if (journal.fd < 0) {
        return errno == ENOENT;
    }
    static Etat etat;
    static Ouvertes ouvertes;
    etat = etatInitial();
    ouvertes = Ouvertes{};
    long long ligne = 0;
    Faute faute = Faute::Aucune;
    bool lu = parcourirLignes(journal.fd, 0, taille, [&](const char* l, std::size_t n, long long) {
        ++ligne;
        if (ligne == 1 && sorteDe(l, n) == Sorte::Entete) {
            lirePremiereLigne(l, n, etat);
            return true;
        }
        Sorte sorte = sorteDe(l, n);
        EtapeLue etape;
        long long numero = numeroNomme(l, n, sorte, etape);
        int ouverte = trouverOuverte(ouvertes, numero);
        Montant totalAvant =
            ouverte >= 0 ? ouvertes.total[static_cast<std::size_t>(ouverte)] : Montant{};
        faute = suivre(etat, l, n, &ouvertes);
        if (faute != Faute::Aucune) {
            return false;
        }
        Champs c = decouper(l, n);
        Montant total;
        // A step counts on its own date, not its order's: an order placed on the 3rd and handed
        // over on the 4th adds to nb on the 3rd and to encaisse on the 4th.
        bool duJour = sorte == Sorte::Commande
                          ? commandeDuJour(l, n, jour.data()) && champMontant(c, 4, total)
                          : std::memcmp(etape.date.data(), jour.data(), 10) == 0;
        if (numero == 0 || !duJour) {
            return true;
        }
        if (sorte == Sorte::Commande) {
            ++j.nb;
            ajouterMontant(j.total, total);
        } else if (sorte == Sorte::Remise) {
            // Any word other than carte or especes falls into the third slot, the cheques.
            std::size_t m = egalMot(etape.mot, "carte") ? 0 : egalMot(etape.mot, "especes") ? 1 : 2;
            ajouterMontant(j.encaisse[m], etape.montant);
        } else if (sorte == Sorte::Annulation) {
            ++j.annulees;
            ajouterMontant(j.annule, totalAvant); // lu avant que l'annulation ne la ferme
        }
        return true;
    });
    if (lu && faute != Faute::Aucune) {
        errno = EBADMSG;
        return false;
    }
    // Adds up the orders still open at the end of the journal, whatever their day: a total of
    // 40.00 with 10.00 deducted leaves 30.00 to collect.
    for (int i = 0; i < ouvertes.nb; ++i) {
        auto k = static_cast<std::size_t>(i);
        Montant reste = ouvertes.total[k];
        ajouterMontant(reste, oppose(ouvertes.deduit[k]));
        ajouterMontant(j.reste, reste);
    }
    return lu;
}

Vie vieDonnee(const char* ligne, std::size_t longueur, long long& numero, EtapeLue& etape)
{
    Sorte sorte = sorteDe(ligne, longueur);
    numero = numeroNomme(ligne, longueur, sorte, etape);
    if (numero == 0) {
        return Vie::Inconnue;
    }
    switch (sorte) {
    case Sorte::Commande:
        return Vie::Recue;
    case Sorte::Prete:
        return Vie::Prete;
    case Sorte::Remise:
        return Vie::Remise;
    // Only an annulation gets here, since lines that name no order have already returned Inconnue.
    default:
        return Vie::Annulee;
    }
}

bool lireVies(const char* jour, Vies& vies)
{
    vies.premier = 0;
    vies.vie.fill(Vie::Inconnue);
    long long taille = 0;
    Descripteur journal(ouvrirJournalEnLecture(taille));
    if (journal.fd < 0) {
        return errno == ENOENT;
    }
    return parcourirLignes(journal.fd, 0, taille, [&](const char* l, std::size_t n, long long) {
        long long numero = 0;
        EtapeLue etape;
        Vie vie = vieDonnee(l, n, numero, etape);
        // The first order of the day fixes the base of the table once; lines before it find
        // premier at 0 and are not stored.
        if (vie == Vie::Recue && vies.premier == 0 && commandeDuJour(l, n, jour)) {
            vies.premier = numero;
        }
        // The slot is the distance from the first order: with premier at 500, order 503 uses slot
        // 3. Steps of earlier orders give a negative index and are skipped, and a later line
        // overwrites an earlier one, leaving the latest state.
        long long i = numero - vies.premier;
        if (vie != Vie::Inconnue && vies.premier > 0 && i >= 0 && i < CAPACITE_VIES) {
            vies.vie[static_cast<std::size_t>(i)] = vie;
        }
        return true;
    });
}

Vie vieDe(const Vies& vies, long long numero)
{
    // Same index as in lireVies. The test on premier matters: at 0, the number itself would serve
    // as the index.
    long long i = numero - vies.premier;
    return vies.premier > 0 && i >= 0 && i < CAPACITE_VIES ? vies.vie[static_cast<std::size_t>(i)]
                                                           : Vie::Inconnue;
}
