# Signs a release as its operators do (README, "Releases"), for the tests:
#   cmake -DOPENSSL=... -DKEY=key.pem -DAPP=qxtxt -DVERSION=2 -DPROGRAM=file
#         -DOUTPUT=file.sig -P sign_release.cmake
# writes the release statement to OUTPUT.statement, signs it with openssl and
# writes the signature as the configuration carries it (Base64 of DER) to
# OUTPUT. VERSION is written as given: the tests also sign statements the
# program must refuse.
file(SHA256 "${PROGRAM}" digest)
file(WRITE "${OUTPUT}.statement" "qxtxt release\napp: ${APP}\nversion: ${VERSION}\nsha256: ${digest}\n")
execute_process(COMMAND "${OPENSSL}" dgst -sha256 -sign "${KEY}" -out "${OUTPUT}.der" "${OUTPUT}.statement"
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${OPENSSL}" base64 -A -in "${OUTPUT}.der" -out "${OUTPUT}" COMMAND_ERROR_IS_FATAL ANY)
