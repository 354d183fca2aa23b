/*
 * Chooses between the shared box's phrase and that of the user ClientContext names at the call.
 */
#include "client/store/FileCipherKey.h"

#include "client/core/ClientContext.h"
#include "common/FileCipher.h"

QString GetFileCipherKey()
{
    return GetFileCipherKey(ClientContext::Instance().CurrentUserName());
}

QString CipherKeyForFaxPath(const QString &path)
{
    return IsSharedBoxPath(path) ? SharedBoxCipherKey() : GetFileCipherKey();
}

QString CipherKeyForReceiver(const QString &receiver)
{
    // A name differing only in case takes the shared phrase.
    return receiver == ClientContext::Instance().CurrentUserName() ? GetFileCipherKey()
                                                                   : SharedBoxCipherKey();
}
